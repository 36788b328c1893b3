#pragma once

#include <cstdint>
#include <string_view>
#include <utility>

#include "platform/core/Fields.h"

/// Names the whole game shares.
struct GameDefine final {
  static constexpr std::string_view OutGameSceneName = "OutGameScene";
  static constexpr std::string_view InGameSceneName = "ingameScene";
  static constexpr std::string_view InGameDemoSceneName = "ingameDemoScene";

  /// The character's forms: the basic runner and the four crafted ones.
  enum class CharacterType : int32_t { MiroRun = 0, Car = 1, Train = 2, Rocket = 3, Robot = 4 };

  /// What reaches a gimmick: the character above it, or the character leaving it.
  enum class GimmickExecuteType : int32_t { PlayerHitAbove = 0, PlayerOnExit = 1 };
};

std::string_view CharacterTypeName(GameDefine::CharacterType type);

template <>
struct miro::EnumNames<GameDefine::CharacterType> {
  static constexpr std::pair<std::string_view, GameDefine::CharacterType> values[] = {
      {"MiroRun", GameDefine::CharacterType::MiroRun},
      {"Car", GameDefine::CharacterType::Car},
      {"Train", GameDefine::CharacterType::Train},
      {"Rocket", GameDefine::CharacterType::Rocket},
      {"Robot", GameDefine::CharacterType::Robot}};
};
