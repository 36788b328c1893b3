/*
 * Converts between screen pixels and world units around the camera object's position. Both
 * directions use PixelsPerUnit and negate y, because screen y runs down and world y runs up, so
 * each undoes the other.
 */
#include "platform/render/Camera.h"

#include "platform/core/Fields.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"

namespace miro {

void Camera::Describe(FieldReader& f) {
  f.Field("orthographicSize", orthographicSize, kMinSize, bounds::kCoordinate);
  f.Field("backgroundColor", backgroundColor);
}

Camera* Camera::Main() {
  const World* world = World::Current();
  return world ? world->FindComponent<Camera>() : nullptr;
}

Vec2 Camera::HalfExtents(Vec2 screen) const {
  const float aspect = screen.y > 0 ? screen.x / screen.y : 16.0f / 9.0f;
  return {orthographicSize * aspect, orthographicSize};
}

Vec2 Camera::ScreenToWorld(Vec2 pixel, Vec2 screen) const {
  const float ppu = PixelsPerUnit(screen);
  const Vec2 eye = GetObject().Position().xy();
  // A 1920x1080 screen with orthographicSize 5.4 gives 100 pixels per unit: pixel (1060, 440) lies
  // one unit right of the eye and one above it.
  return {eye.x + (pixel.x - screen.x / 2) / ppu, eye.y - (pixel.y - screen.y / 2) / ppu};
}

Vec2 Camera::WorldToScreen(Vec2 world, Vec2 screen) const {
  const float ppu = PixelsPerUnit(screen);
  const Vec2 eye = GetObject().Position().xy();
  return {screen.x / 2 + (world.x - eye.x) * ppu, screen.y / 2 - (world.y - eye.y) * ppu};
}

}  // namespace miro
