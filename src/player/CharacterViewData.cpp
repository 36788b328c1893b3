#include "player/CharacterViewData.h"

void CraftParamData::Describe(miro::FieldReader& f) {
  f.Field("jumpNum", jumpNum);
  f.Field("time", time);
  f.Field("scoreBonusMagnification", scoreBonusMagnification);
  f.Field("getToyBlockBonusMagnification", getToyBlockBonusMagnification);
  f.Field("enemyKillBonusMagnification", enemyKillBonusMagnification);
  f.Field("stageSpeed", stageSpeed);
  f.Field("backStageSpeed", backStageSpeed);
  f.Field("enemyKill", enemyKill);
  f.Field("jumpPowerMagnification", jumpPowerMagnification);
}

void CharacterViewData::AnimationData::Describe(miro::FieldReader& f) {
  f.Field("type", type);
  f.Field("name", name);
  f.Field("speed", speed);
  f.Field("nextAnimation", nextAnimation);
}

void CharacterViewData::Describe(miro::FieldReader& f) {
  f.Field("characterType", type);
  f.Field("mainColliderPrefab", mainColliderPrefab);
  f.Field("triggerColliderPrefab", triggerColliderPrefab);
  f.Field("jumpParticleRootPrefab", jumpParticleRootPrefab);
  f.Field("viewOffset", viewOffset);
  f.Field("animationData", animationData);
  f.Field("paramData", paramData);
  f.Field("animationPack", animationPack);
}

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
