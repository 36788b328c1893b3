#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace miro {

/// Draws a picture (PNG or SVG under assets/pictures) in the world at its object's position.
/// Sprites are drawn by layer, then by order, then in creation order.
class SpriteRenderer final : public Component {
 public:
  std::string sprite;      // "Character/Run01.png"
  Color color;             // tint and opacity
  int order = 0;           // within the layer, higher in front
  Vec2 size;               // world units; [0, 0]: the picture's pixels at 100 per unit
  Vec2 pivot{0.5f, 0.5f};  // 0..1 from the bottom left
  bool flipX = false;

  void Describe(FieldReader& f) override;
};

}  // namespace miro
