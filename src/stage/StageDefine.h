#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

#include "platform/core/Fields.h"

/// The stage's constants, its move types with their speed-rate ramp, and the weighted choice.
struct StageDefine final {
  /// Areas in one stage batch; a stage's lists should hold at least this many templates.
  static constexpr int CountAreaCreateMax = 5;
  /// Areas that pass the screen per stage.
  static constexpr int CountAreaOneStage = 5;
  /// From an area's left edge to its origin, in world units.
  static constexpr float SizeAreaPivod = 9.6f;

  /// How a moving part of the stage changes its speed rate.
  enum class StageMoveType : int32_t { Stop = 0, StopSlowly = 1, Move = 2, MoveSlowly = 3 };

  /// An index drawn with probability weight / sum; 0 when nothing can be drawn.
  static int GetRandomIndex(std::span<const int> listRate);
  /// The index a draw r (1 to the sum of the weights) picks: the first whose running sum
  /// reaches r; 0 when none does.
  static int IndexForDraw(std::span<const int> listRate, int r);
  /// This frame's rate for the move type; a ramp of `second` seconds from one end to the other.
  static float CalcRateByType(float rate, StageMoveType type, float second);
};

/// Half the view's width in world units: the screen's aspect ratio × the camera's size, for the
/// screen held sideways (a screen held upright counts as turned).
float ViewHalfWidth();

template <>
struct miro::EnumNames<StageDefine::StageMoveType> {
  static constexpr std::pair<std::string_view, StageDefine::StageMoveType> values[] = {
      {"Stop", StageDefine::StageMoveType::Stop},
      {"StopSlowly", StageDefine::StageMoveType::StopSlowly},
      {"Move", StageDefine::StageMoveType::Move},
      {"MoveSlowly", StageDefine::StageMoveType::MoveSlowly}};
};
