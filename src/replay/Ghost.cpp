/*
 * Replays a recorded path as a tinted, glowing view beside the live run. Spawn builds the objects
 * and fixes the frame from which the run is counted; each update then asks PoseAt for the place at
 * the current frame, moves the root and calls show when the form or the pose changes. Past the end
 * of the path the view is disabled, but the object stays.
 */
#include "replay/Ghost.h"

#include <cstdlib>

#include "ingame/KaloInGameManager.h"
#include "ingame/KaloParticleManager.h"
#include "platform/core/Object.h"
#include "platform/render/Animation.h"
#include "platform/runtime/Runtime.h"
#include "player/CharacterViewData.h"
#include "player/PlayerParts.h"

Ghost* Ghost::Spawn(const std::vector<Replay::Place>& path, miro::Color tint) {
  miro::Runtime& rt = *miro::Runtime::Current();
  KaloInGameManager* run = KaloInGameManager::GetInstance();
  if (!run || path.empty()) return nullptr;
  miro::Object& root = rt.CreateObject("Ghost", run->InGameObjectRoot());
  Ghost& ghost = root.AddComponent<Ghost>();
  ghost.path = path;
  // Spawned in the input step of the run's first frame: frame 0 was the one before.
  ghost.firstFrame = rt.FrameCount() - 1;
  miro::Object& viewObject = rt.CreateObject("View", &root);
  miro::AnimationRoot& view = viewObject.AddComponent<miro::AnimationRoot>();
  view.color = tint;
  view.glow = true;
  view.order = 9;  // just behind the live runner
  if (SpriteAnimationManager* animations = SpriteAnimationManager::GetInstance())
    view.SetDrawManager(animations->View());
  ghost.view = miro::Handle<miro::AnimationRoot>(&view);
  // Updated at once, so that the ghost has its place and animation in the frame it is made.
  ghost.OnUpdate();
  return &ghost;
}

std::optional<Ghost::Pose> Ghost::PoseAt(const std::vector<Replay::Place>& path, uint64_t frame) {
  const uint64_t k = frame / Replay::kTrackEvery;
  if (path.empty() || k >= path.size()) return std::nullopt;
  // With a place every 6 frames, frame 15 gives k = 2 and t = 0.5: halfway from place 2 to place
  // 3. After the last place there is no next one, so the ghost stands there for the frames left of
  // that step.
  const Replay::Place& a = path[static_cast<size_t>(k)];
  const Replay::Place& b = k + 1 < path.size() ? path[static_cast<size_t>(k + 1)] : a;
  const float t = static_cast<float>(frame % Replay::kTrackEvery) / Replay::kTrackEvery;
  auto along = [t](int32_t from, int32_t to) {
    return (static_cast<float>(from) + (static_cast<float>(to) - static_cast<float>(from)) * t) *
           Replay::kTrackUnit;
  };
  // Rising or falling faster than any slope is run up or down: in the air.
  const bool airborne = std::abs(b.y - a.y) * Replay::kTrackUnit > kAirborneRise;
  // In units of 1/64, a step of 20 (0.3125) counts as in the air and one of 19 (0.297) does not.
  return Pose{{along(a.x, b.x), along(a.y, b.y)}, a.form, airborne};
}

void Ghost::OnUpdate() {
  miro::Runtime& rt = *miro::Runtime::Current();
  const auto pose = PoseAt(path, rt.FrameCount() - firstFrame);
  miro::AnimationRoot* root = view.Get();
  if (!root) return;
  root->SetEnabled(pose.has_value());
  if (!pose) return;
  GetObject().SetPosition({pose->at.x, pose->at.y, 0});
  // Only a change calls show, so the animation is not started anew each frame. shown begins empty,
  // which makes the first call certain.
  if (shown != pose->form || airborne != pose->airborne) show(pose->form, pose->airborne);
}

void Ghost::show(GameDefine::CharacterType form, bool inAir) {
  shown = form;
  airborne = inAir;
  const PlayerViewDataContainer* forms =
      miro::Runtime::Current()->FindComponent<PlayerViewDataContainer>();
  const CharacterViewData* data = forms ? forms->GetViewData(form) : nullptr;
  miro::AnimationRoot* root = view.Get();
  if (!data || !root) return;
  root->GetObject().SetLocalPosition({data->viewOffset.x, data->viewOffset.y, 0});
  if (data->animationPack) root->SetPack(data->animationPack);
  using Kind = CharacterViewData::AnimationType;
  // This local hides the member shown, which was already set above.
  const CharacterViewData::AnimationData* shown =
      data->GetAnimationData(inAir ? Kind::JumpLoop : Kind::Run);
  if (!shown) shown = data->GetAnimationData(Kind::Run);
  if (shown) root->Play(root->IndexOf(shown->name), 0, 0, shown->speed);
}
