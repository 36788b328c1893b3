#pragma once

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/ui/Ease.h"

namespace miro {

class Object;
class Image;
class Text;
class RectTransform;

namespace detail {
struct TweenState;
}

/// How a tween that plays more than once goes on: from the start again, or back and forth.
enum class LoopType { Restart, Yoyo };

/// Refers to a running tween. Setters return the handle so that they chain:
///
///   Tweens::Move(label.GetObject(), {0, 40, 0}, 0.5f).SetEase(Ease::OutBack).OnComplete(done);
///
/// A handle whose tween has ended (finished, stopped or its target gone) reads as not playing,
/// and its setters do nothing.
class TweenHandle {
 public:
  TweenHandle() = default;
  bool IsPlaying() const;
  /// The curve; kDefaultEase unless set.
  TweenHandle& SetEase(Ease ease);
  /// Plays `count` times in all (-1: without end). A yo-yo loop plays back from the end to the
  /// start, as the forward run played backwards.
  TweenHandle& SetLoops(int count, LoopType type = LoopType::Restart);
  /// Called once, after the last value has been set. Not called when the tween is stopped or
  /// its target goes.
  TweenHandle& OnComplete(std::function<void()> callback);
  /// Runs on real time instead of the scaled game time (which stands still while the game is
  /// paused or its time scale is 0).
  TweenHandle& SetUnscaledTime(bool unscaled);
  /// Stops the tween where it stands; with `complete`, jumps to the end and calls the completion.
  void Kill(bool complete = false);

 private:
  friend class TweenRunner;
  explicit TweenHandle(std::weak_ptr<detail::TweenState> s) : state(std::move(s)) {}
  std::weak_ptr<detail::TweenState> state;
};

/// Steps every tween once a frame (the runtime does, after physics and before drawing). A tween
/// belongs to its target object and ends quietly with it.
class TweenRunner final {
 public:
  /// A tween of up to four floats from `from` to `to` over `duration` seconds; `apply` gets the
  /// current values at each step. Prefer the typed helpers in Tweens.
  TweenHandle Start(Object& target, int dimensions, std::array<float, 4> from,
                    std::array<float, 4> to, float duration,
                    std::function<void(const std::array<float, 4>&)> apply);
  /// Advances every tween: scaled ones by `scaled` seconds, unscaled ones by `unscaled`.
  void Step(float scaled, float unscaled);
  /// Stops every tween of this object (not of its children).
  void KillTweensOf(const Object& target, bool complete = false);
  void KillAll();
  size_t Count() const { return tweens.size(); }

 private:
  std::vector<std::shared_ptr<detail::TweenState>> tweens;
};

/// A value type that tweens: float, Vec2, Vec3 or Color.
template <class T>
struct TweenValue;
template <>
struct TweenValue<float> {
  static constexpr int n = 1;
  static std::array<float, 4> Pack(float v) { return {v, 0, 0, 0}; }
  static float Unpack(const std::array<float, 4>& a) { return a[0]; }
};
template <>
struct TweenValue<Vec2> {
  static constexpr int n = 2;
  static std::array<float, 4> Pack(Vec2 v) { return {v.x, v.y, 0, 0}; }
  static Vec2 Unpack(const std::array<float, 4>& a) { return {a[0], a[1]}; }
};
template <>
struct TweenValue<Vec3> {
  static constexpr int n = 3;
  static std::array<float, 4> Pack(Vec3 v) { return {v.x, v.y, v.z, 0}; }
  static Vec3 Unpack(const std::array<float, 4>& a) { return {a[0], a[1], a[2]}; }
};
template <>
struct TweenValue<Color> {
  static constexpr int n = 4;
  static std::array<float, 4> Pack(Color v) { return {v.r, v.g, v.b, v.a}; }
  static Color Unpack(const std::array<float, 4>& a) { return {a[0], a[1], a[2], a[3]}; }
};

/// Starting tweens on the current runtime. Each reads its start value when it is made and runs
/// on scaled game time with kDefaultEase, once, unless told otherwise.
struct Tweens final {
  /// Any value through a getter and a setter; it ends with `target`.
  template <class T>
  static TweenHandle To(Object& target, const std::function<T()>& getter,
                        std::function<void(T)> setter, T end, float duration) {
    return Runner().Start(target, TweenValue<T>::n, TweenValue<T>::Pack(getter()),
                          TweenValue<T>::Pack(end), duration,
                          [set = std::move(setter)](const std::array<float, 4>& v) {
                            set(TweenValue<T>::Unpack(v));
                          });
  }
  /// The object's world position. For a UI element, its pivot's place on the canvas.
  static TweenHandle Move(Object& target, Vec3 end, float duration);
  /// A label's or an image's alpha.
  static TweenHandle Fade(Text& label, float alpha, float duration);
  static TweenHandle Fade(Image& image, float alpha, float duration);
  /// A rectangle's size (its width and height, whatever its anchors).
  static TweenHandle Size(RectTransform& rect, Vec2 end, float duration);
  static TweenRunner& Runner();
};

}  // namespace miro
