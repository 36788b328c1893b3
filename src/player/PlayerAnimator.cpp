#include "player/PlayerAnimator.h"

#include "ingame/KaloInGameManager.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"

void PlayerAnimator::Describe(miro::FieldReader& f) {
  f.Field("spriteAnimationControl", spriteAnimationControl);
  f.Field("root", root);
}

void PlayerAnimator::Initialize(miro::AnimationDrawManager* drawManager,
                                const CharacterViewData* data) {
  if (miro::AnimationRoot* r = root.Get()) {
    r->SetDrawManager(drawManager);
    r->onPlayEnd = [this](miro::AnimationRoot&, miro::Object&) { return onPlayEnd(); };
  }
  UpdateView(data, AnimationType::Setup);
}

void PlayerAnimator::UpdateView(const CharacterViewData* data, AnimationType nextAnimation) {
  if (KaloInGameManager* run = KaloInGameManager::GetInstance()) {
    run->ChangeOffsetCrushCollider(currentViewData, data);
  }
  currentViewData = data;
  // A form draws with its own pack (or the one set for it); the animation playing now goes on
  // under the same name.
  if (miro::AnimationRoot* r = root.Get(); r && data && data->animationPack) {
    miro::DataRef<miro::AnimationPack> pack = data->animationPack;
    for (const auto& [type, instead] : formPacks) {
      if (type == data->type && instead) pack = instead;
    }
    r->SetPack(pack);
  }
  if (miro::Object* holder = spriteAnimationControl.Get(); holder && data) {
    holder->SetLocalPosition({data->viewOffset.x, data->viewOffset.y, 0});
  }
  if (nextAnimation != AnimationType::None) PlayAnimation(nextAnimation);
}

void PlayerAnimator::SetFormPack(GameDefine::CharacterType type,
                                 miro::DataRef<miro::AnimationPack> pack) {
  std::erase_if(formPacks, [type](const auto& p) { return p.first == type; });
  formPacks.emplace_back(type, std::move(pack));
  if (currentViewData && currentViewData->type == type) {
    if (miro::AnimationRoot* r = root.Get(); r && formPacks.back().second)
      r->SetPack(formPacks.back().second);
  }
}

void PlayerAnimator::PlayAnimation(AnimationType type) {
  const CharacterViewData::AnimationData* row =
      currentViewData ? currentViewData->GetAnimationData(type) : nullptr;
  if (!row) {
    // An authoring gap: the current animation goes on.
    miro::Log::Error(std::string("アニメーションがありません: ") +
                     std::string(AnimationTypeName(type)));
    return;
  }
  currentAnimationData = row;
  play(*row);
}

void PlayerAnimator::play(const CharacterViewData::AnimationData& row) {
  miro::AnimationRoot* r = root.Get();
  if (!r) return;
  r->Pause();
  const int index = r->IndexOf(row.name);
  if (index < 0) miro::Log::Error("アニメーションが見つかりません: " + row.name);
  r->Play(index, row.nextAnimation != AnimationType::None ? 1 : 0, 0, row.speed);
  r->Resume();
}

bool PlayerAnimator::onPlayEnd() {
  if (currentAnimationData && currentAnimationData->nextAnimation != AnimationType::None) {
    PlayAnimation(currentAnimationData->nextAnimation);
  }
  return true;
}

miro::Routine PlayerAnimator::PlayDeadAnimation() {
  miro::AnimationRoot* r = root.Get();
  if (!r) co_return;
  r->Pause();
  const bool started = r->Play(r->IndexOf("01_Die"), 1, 0, 1);
  r->Resume();
  if (!started) {
    // A pack without its death animation: the run must end all the same, not wait on
    // whatever loop was playing.
    miro::Log::Error("アニメーションが見つかりません: 01_Die");
    co_return;
  }
  // From now on no follow-up is chained; the end only says the death animation is over.
  auto done = std::make_shared<bool>(false);
  r->onPlayEnd = [done](miro::AnimationRoot&, miro::Object&) {
    *done = true;
    return true;
  };
  // Named, not a temporary of the co_await: GCC 12 destroys such a temporary's lambda twice.
  miro::WaitUntil deathOver([done, handle = miro::Handle<miro::AnimationRoot>(r)] {
    // A root that went away or stopped (its pack changed under it) has nothing left to wait on.
    return *done || !handle || !handle->IsPlaying();
  });
  co_await deathOver;
}
