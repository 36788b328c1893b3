/*
 * Reads animation packs and plays their clips. Play picks a clip and stores its index, its name
 * and the pack it came from; OnUpdate then moves a fractional frame forward or back, wraps it and
 * counts plays; Pose turns that frame into one part's placement. clip() resolves index and name
 * against the pack in use, and follow() must run after a change of pack so that index and frame
 * fit it. A draw manager keeps handles to its roots and hands out the live ones in order.
 */
#include "platform/render/Animation.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"

namespace miro {

void AnimationPack::Part::Describe(FieldReader& f) {
  f.Field("name", name);
  f.Picture("sprite", sprite);
  f.Field("pivot", pivot, -kMaxPartSize, kMaxPartSize);
  f.Field("size", size, -kMaxPartSize, kMaxPartSize);
  f.Field("order", order, -bounds::kOrder, bounds::kOrder);
}

void AnimationPack::Key::Describe(FieldReader& f) {
  f.Field("frame", frame, 0, kMaxFrames);
  f.Field("position", position, -bounds::kCoordinate, bounds::kCoordinate);
  f.Field("rotation", rotation, -bounds::kDegrees, bounds::kDegrees);
  f.Field("scale", scale, -kMaxPartSize, kMaxPartSize);
  f.Field("visible", visible);
}

void AnimationPack::Track::Describe(FieldReader& f) {
  f.Field("part", part);
  f.Field("keys", keys);
  // Pose walks the keys forwards and relies on this order. A stable sort keeps keys of one frame
  // as they were listed: with keys at 0, 10 and 10, the pose moves towards the first key at 10 and
  // jumps to the second on reaching it.
  std::stable_sort(keys.begin(), keys.end(),
                   [](const Key& a, const Key& b) { return a.frame < b.frame; });
}

void AnimationPack::Clip::Describe(FieldReader& f) {
  f.Field("name", name);
  f.Field("fps", fps, kMinFps, kMaxFps);
  // At least one frame, since OnUpdate divides by the length and frames - 1 is used as an upper
  // clamp limit.
  f.Field("frames", frames, 1, kMaxFrames);
  f.Field("tracks", tracks);
}

void AnimationPack::Describe(FieldReader& f) {
  f.Field("parts", parts);
  f.Field("animations", animations);
}

void AnimationRoot::Describe(FieldReader& f) {
  f.Field("pack", pack);
  f.Field("order", order, -bounds::kOrder, bounds::kOrder);
  f.Field("flipX", flipX);
  f.Field("color", color);
  f.Field("glow", glow);
}

int AnimationRoot::IndexOf(std::string_view name) const {
  if (!pack) return -1;
  for (size_t i = 0; i < pack->animations.size(); ++i) {
    if (pack->animations[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

const AnimationPack::Clip* AnimationRoot::clip() const {
  if (!pack || index < 0) return nullptr;
  const auto& clips = pack->animations;
  // The stored index wins while the name there still matches, so the search by name runs just when
  // the index no longer fits, and a second clip of the same name stays selected.
  if (static_cast<size_t>(index) < clips.size() &&
      clips[static_cast<size_t>(index)].name == clipName) {
    return &clips[static_cast<size_t>(index)];
  }
  const int found = IndexOf(clipName);
  return found < 0 ? nullptr : &clips[static_cast<size_t>(found)];
}

void AnimationRoot::follow() {
  if (index < 0 || pack.Get() == playedPack) return;
  playedPack = pack.Get();
  const AnimationPack::Clip* now = clip();
  if (!now) {
    index = -1;
    playing = false;
    return;
  }
  index = static_cast<int>(now - pack->animations.data());
  frame = std::clamp(frame, 0.0f, static_cast<float>(now->frames - 1));
}

void AnimationRoot::SetPack(DataRef<AnimationPack> newPack) {
  pack = std::move(newPack);
  follow();
}

const std::string& AnimationRoot::CurrentName() const {
  static const std::string none;
  return clip() ? clipName : none;
}

bool AnimationRoot::Play(int newIndex, int playCount, int startFrame, float speedRate) {
  if (!pack || newIndex < 0 || newIndex >= static_cast<int>(pack->animations.size())) return false;
  const auto& clip = pack->animations[static_cast<size_t>(newIndex)];
  index = newIndex;
  clipName = clip.name;
  playedPack = pack.Get();
  frame = static_cast<float>(std::clamp(startFrame, 0, clip.frames - 1));
  speed = speedRate;
  remaining = std::max(0, playCount);
  playing = true;
  return true;
}

void AnimationRoot::OnUpdate() {
  if (!playing || paused || !pack || index < 0) return;
  follow();
  const AnimationPack::Clip* now = clip();
  if (!now) return;
  frame += Time::DeltaTime() * now->fps * speed;
  if (!std::isfinite(frame)) frame = 0;  // a rate of infinity or NaN starts the play over
  const float length = static_cast<float>(now->frames);
  if (frame < length && frame >= 0) return;
  // Whole passes past an end, counted at once so that a long frame at a high rate costs the
  // same as a short one. Playing backwards runs the same way from the far end.
  const float passes = std::fabs(std::floor(frame / length));
  // Compared as floats before the cast below, as passes may exceed an int. With length 10 and
  // frame 25 there are 2 passes: 2 plays left end here, while 3 left go on with 1 left and frame
  // 5.
  if (remaining > 0 && passes >= static_cast<float>(remaining)) {
    frame = frame >= length ? length - 1 : 0;
    remaining = 0;
    playing = false;
    // The state is already final here and nothing touches it after the call, so the handler may
    // call Play to start the next clip. No handler counts as true.
    const bool keep = onPlayEnd ? onPlayEnd(*this, GetObject()) : true;
    if (!keep) GetObject().GetWorld().Destroy(GetObject());
    return;
  }
  if (remaining > 0) remaining -= static_cast<int>(passes);
  frame = std::fmod(frame, length);
  // fmod keeps the sign: -3 in a length of 10 becomes 7.
  if (frame < 0) frame += length;
  if (frame >= length) frame = 0;  // a tiny negative frame rounds up to the length
}

PartPose AnimationRoot::Pose(size_t part) const {
  PartPose pose;
  const AnimationPack::Clip* now = clip();
  if (!now || part >= pack->parts.size()) return pose;
  const std::string& name = pack->parts[part].name;
  for (const auto& track : now->tracks) {
    if (track.part != name || track.keys.empty()) continue;
    const auto& keys = track.keys;
    // The last key at or before the frame, and the next one to interpolate towards.
    size_t k = 0;
    while (k + 1 < keys.size() && static_cast<float>(keys[k + 1].frame) <= frame) ++k;
    const auto& a = keys[k];
    // Past the last key b is a, so the span is 0 and the last key holds. Before the first key t
    // clamps to 0 and the first key holds.
    const auto& b = k + 1 < keys.size() ? keys[k + 1] : a;
    const float span = static_cast<float>(b.frame - a.frame);
    const float t =
        span > 0 ? std::clamp((frame - static_cast<float>(a.frame)) / span, 0.0f, 1.0f) : 0.0f;
    pose.position = a.position + (b.position - a.position) * t;
    pose.rotation = a.rotation + (b.rotation - a.rotation) * t;
    pose.scale = a.scale + (b.scale - a.scale) * t;
    pose.visible = static_cast<float>(a.frame) <= frame ? a.visible : keys.front().visible;
    break;
  }
  return pose;
}

void AnimationRoot::SetDrawManager(AnimationDrawManager* manager) {
  // Leaving the old list first means that setting the same manager again moves the root to the end
  // of the list instead of listing it twice.
  if (AnimationDrawManager* old = drawManager.Get()) {
    std::erase_if(old->roots, [this](const Handle<AnimationRoot>& h) { return h.Get() == this; });
  }
  drawManager = Handle<AnimationDrawManager>(manager);
  if (manager) manager->roots.push_back(Handle<AnimationRoot>(this));
}

AnimationDrawManager* AnimationRoot::DrawManager() const {
  return drawManager.Get();
}

std::vector<AnimationRoot*> AnimationDrawManager::Roots() const {
  std::vector<AnimationRoot*> live;
  for (const auto& h : roots) {
    if (AnimationRoot* r = h.Get(); r && !r->GetObject().IsDestroying()) live.push_back(r);
  }
  std::stable_sort(live.begin(), live.end(),
                   [](AnimationRoot* a, AnimationRoot* b) { return a->order < b->order; });
  return live;
}

}  // namespace miro
