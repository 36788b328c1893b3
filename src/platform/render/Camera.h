#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace miro {

/// The orthographic main camera. Its size is half the view's height in world units; the view's
/// width follows the screen's aspect ratio. The camera looks from its object's position.
class Camera final : public Component {
 public:
  static constexpr float kMinSize = 0.01f;  // half the view's height, world units

  float orthographicSize = 5.4f;
  Color backgroundColor{0.42f, 0.70f, 0.95f, 1};

  void Describe(FieldReader& f) override;

  /// The first live camera, or nullptr.
  static Camera* Main();

  /// Half the view's width and height in world units for a screen of this size.
  Vec2 HalfExtents(Vec2 screen) const;
  /// Screen pixels (origin top left) to world units, and back.
  Vec2 ScreenToWorld(Vec2 pixel, Vec2 screen) const;
  Vec2 WorldToScreen(Vec2 world, Vec2 screen) const;
  /// Pixels per world unit on a screen of this size.
  float PixelsPerUnit(Vec2 screen) const { return screen.y / (2 * orthographicSize); }
};

}  // namespace miro
