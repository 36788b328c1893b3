#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "frame/GameDefine.h"
#include "platform/core/Fields.h"
#include "platform/render/Animation.h"

/// A form's game parameters (a data asset; the defaults are a new asset's).
struct CraftParamData {
  static constexpr int kMaxJumpNum = 20;

  int jumpNum = 2;
  float time = 0;
  float scoreBonusMagnification = 1;
  float getToyBlockBonusMagnification = 1;
  float enemyKillBonusMagnification = 1;
  float stageSpeed = 10;
  float backStageSpeed = 100;
  bool enemyKill = false;
  /// The form's jump against the controller's jump power: a form with more jumps jumps lower,
  /// so that its highest climb stays near the view.
  float jumpPowerMagnification = 1;

  void Describe(miro::FieldReader& f);
};

/// One form of the character (a data asset): its colliders, its jump-particle marker, where its
/// animation is drawn, its animations and its parameters.
struct CharacterViewData {
  enum class AnimationType : int32_t {
    None = 0,
    Run = 1,
    JumpStart = 2,
    JumpEnd = 3,
    JumpLoop = 4,
    DoubleJumpStart = 5,
    DoubleJumpEnd = 6,
    DoubleJumpLoop = 7,
    Setup = 8
  };

  /// One authored animation row: a kind, the animation's name in the pack, its rate, and the
  /// kind that follows it (None: it repeats without end).
  struct AnimationData {
    AnimationType type = AnimationType::None;
    std::string name;
    float speed = 1;
    AnimationType nextAnimation = AnimationType::None;
    void Describe(miro::FieldReader& f);
  };

  GameDefine::CharacterType type = GameDefine::CharacterType::MiroRun;
  miro::TemplateRef mainColliderPrefab;
  miro::TemplateRef triggerColliderPrefab;
  miro::TemplateRef jumpParticleRootPrefab;
  miro::Vec2 viewOffset;
  std::vector<AnimationData> animationData;
  miro::DataRef<CraftParamData> paramData;
  /// The form's animation pack; every form's pack has the same animation names.
  miro::DataRef<miro::AnimationPack> animationPack;

  void Describe(miro::FieldReader& f);
  /// The first row of this kind, or nullptr.
  const AnimationData* GetAnimationData(AnimationType kind) const;
};

std::string_view AnimationTypeName(CharacterViewData::AnimationType type);

template <>
struct miro::EnumNames<CharacterViewData::AnimationType> {
  using T = CharacterViewData::AnimationType;
  static constexpr std::pair<std::string_view, T> values[] = {
      {"None", T::None},
      {"Run", T::Run},
      {"JumpStart", T::JumpStart},
      {"JumpEnd", T::JumpEnd},
      {"JumpLoop", T::JumpLoop},
      {"DoubleJumpStart", T::DoubleJumpStart},
      {"DoubleJumpEnd", T::DoubleJumpEnd},
      {"DoubleJumpLoop", T::DoubleJumpLoop},
      {"Setup", T::Setup}};
};
