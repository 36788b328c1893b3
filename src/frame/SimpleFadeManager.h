#pragma once

#include <functional>

#include "frame/SingletonComponent.h"
#include "platform/core/Math.h"

/// Covers the whole view with a flat colour and changes its opacity over scaled time. Survives
/// scene loads, so the cover stays up while the next scene loads.
class SimpleFadeManager final : public MIROLib::SingletonComponent<SimpleFadeManager> {
 public:
  using Callback = std::function<void()>;

  /// Colour of the cover; its alpha is replaced by the fade's opacity when drawn.
  miro::Color _fadeColor{0, 0, 0, 1};

  /// Opacity from 0 towards 1 over the interval (it ends below 1 unless a frame lands exactly
  /// on the interval).
  miro::Routine FadeIn(float interval);
  /// Opacity from 1 to 0 over the interval; it ends at exactly 0.
  miro::Routine FadeOut(float interval);
  miro::Routine FadeIn(float interval, Callback callback);
  miro::Routine FadeOut(float interval, Callback callback);
  /// Fade in, then out, then onFinish.
  miro::Routine Fade(float interval, Callback onFinish);
  void Reset() { _fadeAlpha = 0; }

  bool IsFading() const { return _isFading; }
  float FadeAlpha() const { return _fadeAlpha; }

  void Describe(miro::FieldReader& f) override;

 protected:
  void Initialize() override {}
  void OnDrawScreen(miro::ScreenDrawer& drawer) override;

 private:
  miro::Routine fade(float from, float to, float interval);

  float _fadeAlpha = 0;
  bool _isFading = false;
};
