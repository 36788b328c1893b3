/*
 * Gives world positions, at z = 0, of screen corners named as fractions of the screen's size.
 */
#include "screens/ScreenUtility.h"

#include "platform/runtime/Runtime.h"

namespace {
miro::Vec3 At(const miro::Camera& camera, miro::Vec2 pixel) {
  const miro::Vec2 screen = miro::Runtime::Current()->ScreenSize();
  // On an 800 by 600 screen, {1, 1} becomes {800, 600}.
  const miro::Vec2 w = camera.ScreenToWorld({pixel.x * screen.x, pixel.y * screen.y}, screen);
  return {w.x, w.y, 0};
}
}  // namespace

miro::Vec3 ScreenUtility::GetScreenBottomRight(const miro::Camera& camera) {
  return At(camera, {1, 1});
}
miro::Vec3 ScreenUtility::GetScreenTopLeft(const miro::Camera& camera) {
  return At(camera, {0, 0});
}
