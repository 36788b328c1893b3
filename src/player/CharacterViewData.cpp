/*
 * Reads a form's data asset, its parameters and its animation rows field by field, with a range
 * for each number, and finds the row for an animation kind.
 */
#include "player/CharacterViewData.h"

void CraftParamData::Describe(miro::FieldReader& f) {
  // At least 1, because a landing refills the controller's jump count from this value and a tap
  // with a count of 0 does nothing.
  f.Field("jumpNum", jumpNum, 1, kMaxJumpNum);
  f.Field("time", time, 0, miro::bounds::kSeconds);
  f.Field("scoreBonusMagnification", scoreBonusMagnification, 0, miro::bounds::kFactor);
  f.Field("getToyBlockBonusMagnification", getToyBlockBonusMagnification, 0, miro::bounds::kFactor);
  f.Field("enemyKillBonusMagnification", enemyKillBonusMagnification, 0, miro::bounds::kFactor);
  f.Field("stageSpeed", stageSpeed, 0, miro::bounds::kSpeed);
  f.Field("backStageSpeed", backStageSpeed, 0, miro::bounds::kSpeed);
  f.Field("enemyKill", enemyKill);
  f.Field("jumpPowerMagnification", jumpPowerMagnification, 0, miro::bounds::kFactor);
}

void CharacterViewData::AnimationData::Describe(miro::FieldReader& f) {
  f.Field("type", type);
  f.Field("name", name);
  f.Field("speed", speed, 0, miro::bounds::kFactor);
  f.Field("nextAnimation", nextAnimation);
}

void CharacterViewData::Describe(miro::FieldReader& f) {
  f.Field("characterType", type);
  f.Field("mainColliderPrefab", mainColliderPrefab);
  f.Field("triggerColliderPrefab", triggerColliderPrefab);
  f.Field("jumpParticleRootPrefab", jumpParticleRootPrefab);
  f.Field("viewOffset", viewOffset, -miro::bounds::kCoordinate, miro::bounds::kCoordinate);
  f.Field("animationData", animationData);
  f.Field("paramData", paramData);
  f.Field("animationPack", animationPack);
}

// Rows are searched in authored order, so a second row of the same kind is never reached. The
// result points into animationData and PlayerAnimator holds on to it, so the rows must stay put.
const CharacterViewData::AnimationData* CharacterViewData::GetAnimationData(
    AnimationType kind) const {
  for (const AnimationData& row : animationData) {
    if (row.type == kind) return &row;
  }
  return nullptr;
}

std::string_view AnimationTypeName(CharacterViewData::AnimationType type) {
  return miro::EnumName(type);
}
