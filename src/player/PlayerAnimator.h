#pragma once

#include <utility>
#include <vector>

#include "platform/core/Component.h"
#include "platform/render/Animation.h"
#include "player/CharacterViewData.h"

/// Drives the character's sprite-part animation for the current form: plays animations by kind,
/// chains follow-ups when a one-shot ends, and plays the death animation.
class PlayerAnimator final : public miro::Component {
 public:
  using AnimationType = CharacterViewData::AnimationType;

  void Describe(miro::FieldReader& f) override;

  void Initialize(miro::AnimationDrawManager* drawManager, const CharacterViewData* data);
  void UpdateView(const CharacterViewData* data, AnimationType nextAnimation);
  void PlayAnimation(AnimationType type);
  miro::Routine PlayDeadAnimation();

  const CharacterViewData* CurrentViewData() const { return currentViewData; }
  const CharacterViewData::AnimationData* CurrentAnimationData() const {
    return currentAnimationData;
  }
  miro::AnimationRoot* Root() const { return root.Get(); }
  /// Draws a form with another pack than its view data's (the runner in the colour the player
  /// chose), from now on and at once if that form is current.
  void SetFormPack(GameDefine::CharacterType type, miro::DataRef<miro::AnimationPack> pack);

 private:
  void play(const CharacterViewData::AnimationData& row);
  bool onPlayEnd();

  miro::Handle<miro::Object> spriteAnimationControl;
  miro::Handle<miro::AnimationRoot> root;
  // The view data assets are shared and outlive the run; these point into them.
  const CharacterViewData* currentViewData = nullptr;
  const CharacterViewData::AnimationData* currentAnimationData = nullptr;
  std::vector<std::pair<GameDefine::CharacterType, miro::DataRef<miro::AnimationPack>>> formPacks;
};
