/*
 * Runs values from a start to an end over time. A TweenRunner owns the tween states and advances
 * them in Step; a TweenHandle holds a weak reference, through which a running tween is set up or
 * killed. Ending a tween marks its state, and the next Step's sweep removes it unless KillAll has
 * cleared the list. The functions of Tweens build on this for positions, sizes and alpha, with
 * setters that look their target up through a handle at every write.
 */
#include "platform/ui/Tween.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"

namespace miro {
namespace detail {

// One tween, shared between the runner and its handles. Only the first `dimensions` entries of the
// arrays are used.
struct TweenState {
  Handle<Object> target;
  int dimensions = 1;
  std::array<float, 4> from{};
  std::array<float, 4> to{};
  float duration = 0;
  float elapsed = 0;  // within the current loop
  int loops = 1;      // -1: without end
  int loopsDone = 0;
  LoopType loopType = LoopType::Restart;
  Ease ease = kDefaultEase;
  bool unscaled = false;
  bool ended = false;
  std::function<void(const std::array<float, 4>&)> apply;
  std::function<void()> onComplete;

  // The value at share t of a forward run.
  void Set(float t) {
    const float e = Evaluate(ease, t);
    std::array<float, 4> v{};
    // Back and elastic curves take e outside 0..1, so the value may pass either end.
    for (int i = 0; i < dimensions; ++i) v[i] = from[i] + (to[i] - from[i]) * e;
    apply(v);
  }
  // The value at `elapsed` of the current loop: yo-yo loops of odd number play backwards.
  void SetCurrent() {
    // A tween without duration stands at its end at once, which also avoids dividing by zero.
    const float t = duration > 0 ? elapsed / duration : 1;
    const bool back = loopType == LoopType::Yoyo && loopsDone % 2 == 1;
    // The time is mirrored before easing, so the way back retraces the way out: a quarter into a
    // backward loop shows the value of share 0.75.
    Set(back ? 1 - t : t);
  }
};

}  // namespace detail

namespace {
// An ended state can stay in the runner's list until the next sweep, so a successful lock alone
// does not mean the tween is running.
std::shared_ptr<detail::TweenState> Live(const std::weak_ptr<detail::TweenState>& w) {
  auto s = w.lock();
  return s && !s->ended ? s : nullptr;
}
}  // namespace

bool TweenHandle::IsPlaying() const {
  auto s = Live(state);
  return s && s->target.Get();
}

TweenHandle& TweenHandle::SetEase(Ease ease) {
  if (auto s = Live(state)) s->ease = ease;
  return *this;
}

TweenHandle& TweenHandle::SetLoops(int count, LoopType type) {
  if (auto s = Live(state)) {
    // Any negative count means endless, and 0 becomes 1.
    s->loops = count < 0 ? -1 : std::max(1, count);
    s->loopType = type;
  }
  return *this;
}

TweenHandle& TweenHandle::OnComplete(std::function<void()> callback) {
  if (auto s = Live(state)) s->onComplete = std::move(callback);
  return *this;
}

TweenHandle& TweenHandle::SetUnscaledTime(bool unscaled) {
  if (auto s = Live(state)) s->unscaled = unscaled;
  return *this;
}

void TweenHandle::Kill(bool complete) {
  auto s = Live(state);
  if (!s) return;
  // Set before any callback runs, so a Kill of the same tween from inside one returns at once.
  s->ended = true;
  if (complete && s->target.Get()) {
    // The end of an endless tween is where its current loop would end.
    const bool back = s->loopType == LoopType::Yoyo &&
                      (s->loops < 0 ? s->loopsDone % 2 == 1 : (s->loops - 1) % 2 == 1);
    // A yo-yo of two loops has (2 - 1) % 2 == 1, so it ends back at its start value.
    s->Set(back ? 0 : 1);
    if (auto done = std::move(s->onComplete)) done();
  }
}

// Writes nothing to the target yet; the first value is applied by a Step.
TweenHandle TweenRunner::Start(Object& target, int dimensions, std::array<float, 4> from,
                               std::array<float, 4> to, float duration,
                               std::function<void(const std::array<float, 4>&)> apply) {
  auto s = std::make_shared<detail::TweenState>();
  s->target = target.GetHandle();
  s->dimensions = std::clamp(dimensions, 1, 4);
  s->from = from;
  s->to = to;
  // A duration that is not a positive number ends at the first step.
  s->duration = std::isfinite(duration) && duration > 0 ? duration : 0;
  s->apply = std::move(apply);
  tweens.push_back(s);
  return TweenHandle(s);
}

void TweenRunner::Step(float scaled, float unscaled) {
  // Index loop: tweens started by a callback are appended and first step in the next frame.
  const size_t count = tweens.size();
  for (size_t i = 0; i < count; ++i) {
    // A copy of the pointer, because a callback that starts a tween can make the vector move its
    // elements.
    std::shared_ptr<detail::TweenState> s = tweens[i];
    if (s->ended) continue;
    if (!s->target.Get() || s->target.Get()->IsDestroying()) {
      s->ended = true;  // its object is gone: it ends without a word
      continue;
    }
    const float dt = s->unscaled ? unscaled : scaled;
    // Stopped time holds a tween where it is, but one without duration still finishes.
    if (dt <= 0 && s->duration > 0) continue;
    s->elapsed += std::max(0.0f, dt);
    bool finished = s->duration <= 0;
    // Puts a yo-yo without duration in its last loop, so that SetCurrent picks the right end.
    if (finished && s->loops > 0) s->loopsDone = s->loops - 1;
    if (!finished && s->elapsed >= s->duration) {
      // Whole loops passed in this step (more than one when the step is long or the loop short).
      const double passed = std::floor(static_cast<double>(s->elapsed) / s->duration);
      // With duration 1 and 3 loops from the start, elapsed 2.5 passes 2 loops and leaves 0.5 of
      // the third; elapsed 3.2 passes 3 and finishes. The sum is a double, so a huge step is
      // compared before anything is cast to int.
      if (s->loops >= 0 && s->loopsDone + passed >= s->loops) {
        s->loopsDone = s->loops - 1;
        finished = true;
      } else if (s->loops >= 0) {
        s->loopsDone += static_cast<int>(passed);
      } else {
        s->loopsDone = (s->loopsDone + static_cast<int>(std::fmod(passed, 2.0))) %
                       2;  // parity is all that counts
      }
      // A finished tween stands exactly at its duration, so the last value applied is the true
      // end.
      s->elapsed = finished ? s->duration : static_cast<float>(std::fmod(s->elapsed, s->duration));
    }
    try {
      s->SetCurrent();
      if (finished) {
        s->ended = true;
        if (auto done = std::move(s->onComplete)) done();
      }
    } catch (const std::exception& e) {
      // A throwing setter or callback ends its own tween only; the loop goes on with the rest.
      s->ended = true;
      Log::Error(std::string("a tween failed: ") + e.what());
    }
  }
  // Removal waits until after the loop, so the indices above stay valid.
  std::erase_if(tweens, [](const auto& s) { return s->ended; });
}

void TweenRunner::KillTweensOf(const Object& target, bool complete) {
  // The size is read again on each pass, since a completion callback may append tweens.
  for (size_t i = 0; i < tweens.size(); ++i) {
    std::shared_ptr<detail::TweenState> s = tweens[i];
    if (!s->ended && s->target.Get() == &target) TweenHandle(s).Kill(complete);
  }
}

void TweenRunner::KillAll() {
  // Marked as well as dropped, so handles stop reporting them as playing even while something
  // still holds the state. Values stay where they are and no completion callback runs.
  for (auto& s : tweens) s->ended = true;
  tweens.clear();
}

TweenRunner& Tweens::Runner() {
  return *World::Current()->Find<TweenRunner>();
}

TweenHandle Tweens::Move(Object& target, Vec3 end, float duration) {
  // A UI element moves by its rectangle's position, and the z of `end` is ignored; other objects
  // move in all three axes.
  if (RectTransform* rect = target.GetComponent<RectTransform>()) {
    const Handle<RectTransform> h(rect);
    return To<Vec2>(
        target, [rect] { return rect->Position(); },
        [h](Vec2 v) {
          if (RectTransform* r = h.Get()) r->SetPosition(v);
        },
        end.xy(), duration);
  }
  const Handle<Object> h = target.GetHandle();
  return To<Vec3>(
      target, [&target] { return target.Position(); },
      [h](Vec3 v) {
        if (Object* o = h.Get()) o->SetPosition(v);
      },
      end, duration);
}

// Writes alpha alone, so a change of the label's red, green or blue during the fade is kept.
TweenHandle Tweens::Fade(Text& label, float alpha, float duration) {
  const Handle<Text> h(&label);
  return To<float>(
      label.GetObject(), [&label] { return label.color.a; },
      [h](float a) {
        if (Text* t = h.Get()) t->color.a = a;
      },
      alpha, duration);
}

TweenHandle Tweens::Fade(Image& image, float alpha, float duration) {
  const Handle<Image> h(&image);
  return To<float>(
      image.GetObject(), [&image] { return image.color.a; },
      [h](float a) {
        if (Image* i = h.Get()) i->color.a = a;
      },
      alpha, duration);
}

TweenHandle Tweens::Size(RectTransform& rect, Vec2 end, float duration) {
  const Handle<RectTransform> h(&rect);
  return To<Vec2>(
      rect.GetObject(), [&rect] { return rect.Size(); },
      [h](Vec2 v) {
        if (RectTransform* r = h.Get()) r->SetSize(v);
      },
      end, duration);
}

}  // namespace miro
