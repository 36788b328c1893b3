/*
 * Animates a full-view cover from routines that share one opacity and one fading flag. fade()
 * writes both, OnDrawScreen paints the opacity it finds, and the callback forms wait for the plain
 * fades first.
 */
#include "frame/SimpleFadeManager.h"

#include "platform/core/Fields.h"
#include "platform/render/ScreenDrawer.h"

using miro::Routine;

void SimpleFadeManager::Describe(miro::FieldReader& f) {
  f.Field("fadeColor", _fadeColor);
}

Routine SimpleFadeManager::fade(float from, float to, float interval) {
  _isFading = true;
  if (interval <= 0) {
    // Nothing to interpolate over: the cover takes its end value at once.
    _fadeAlpha = to;
    _isFading = false;
    co_return;
  }
  // The first pass sets the start value, whatever the opacity was before.
  float t = 0;
  // With interval 1 and frames of 0.4, t takes 0, 0.4 and 0.8; 1.2 ends the loop, so a fade from 0
  // to 1 stops at 0.8.
  while (t <= interval) {
    _fadeAlpha = miro::Lerp(from, to, t / interval);
    t += miro::Time::DeltaTime();
    co_await miro::NextFrame();
  }
  _isFading = false;
}

Routine SimpleFadeManager::FadeIn(float interval) {
  return fade(0, 1, interval);
}

Routine SimpleFadeManager::FadeOut(float interval) {
  co_await fade(1, 0, interval);
  // The loop can stop short of its end value, which would leave a faint cover on the view.
  _fadeAlpha = 0;
}

Routine SimpleFadeManager::FadeIn(float interval, Callback callback) {
  co_await StartRoutine(FadeIn(interval));
  if (callback) callback();
}

Routine SimpleFadeManager::FadeOut(float interval, Callback callback) {
  co_await StartRoutine(FadeOut(interval));
  if (callback) callback();
}

Routine SimpleFadeManager::Fade(float interval, Callback onFinish) {
  co_await StartRoutine(FadeIn(interval));
  co_await StartRoutine(FadeOut(interval));
  if (onFinish) onFinish();
}

void SimpleFadeManager::OnDrawScreen(miro::ScreenDrawer& drawer) {
  if (_fadeAlpha <= 0) return;
  miro::Color c = _fadeColor;
  c.a = _fadeAlpha;
  const miro::Vec2 size = drawer.ScreenSize();
  drawer.FillRect(0, 0, size.x, size.y, c);
}
