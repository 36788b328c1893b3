#pragma once

#include "platform/core/Math.h"
#include "platform/render/Camera.h"

/// Where the screen's corners lie in the world, for a camera.
struct ScreenUtility final {
  static miro::Vec3 GetScreenBottomRight(const miro::Camera& camera);
  static miro::Vec3 GetScreenTopLeft(const miro::Camera& camera);
};
