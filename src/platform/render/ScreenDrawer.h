#pragma once

#include "platform/core/Math.h"

namespace miro {

/// Immediate-mode drawing in screen pixels (origin top left), on top of the game and its UI.
class ScreenDrawer {
 public:
  virtual ~ScreenDrawer() = default;
  /// A plain white texture tinted with the colour over the rectangle.
  virtual void FillRect(float x, float y, float width, float height, Color color) = 0;
  virtual Vec2 ScreenSize() const = 0;
};

}  // namespace miro
