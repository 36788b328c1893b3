/*
 * Answers questions about the screen from the current world's ScreenState, looked up again at each
 * call, so nothing is cached here. The static readers pass that state through two pure helpers,
 * which work out the safe rectangle and guess an orientation from the shape.
 */
#include "platform/ui/Screen.h"

#include <algorithm>

#include "platform/core/World.h"

namespace miro {

std::string_view OrientationName(ScreenOrientation o) {
  switch (o) {
    case ScreenOrientation::Portrait:
      return "Portrait";
    case ScreenOrientation::PortraitUpsideDown:
      return "PortraitUpsideDown";
    case ScreenOrientation::LandscapeLeft:
      return "LandscapeLeft";
    case ScreenOrientation::LandscapeRight:
      return "LandscapeRight";
    case ScreenOrientation::FaceUp:
      return "FaceUp";
    case ScreenOrientation::FaceDown:
      return "FaceDown";
    case ScreenOrientation::Unknown:
      // No default label: Unknown and values outside the list both end at the return below.
      break;
  }
  return "Unknown";
}

// A square counts as landscape; an empty size tells nothing.
ScreenOrientation OrientationFromShape(Vec2 size) {
  if (size.x <= 0 || size.y <= 0) return ScreenOrientation::Unknown;
  return size.x >= size.y ? ScreenOrientation::LandscapeLeft : ScreenOrientation::Portrait;
}

Rect SafeAreaFromInsets(Vec2 size, const SafeAreaInsets& in) {
  // Margins that do not fit leave an empty area at the middle rather than a negative one.
  const float left = std::clamp(in.left, 0.0f, size.x);
  // The right margin gets only what the left one leaves: with width 1000, left 800 and right 500,
  // it becomes 200 and the area is 0 wide.
  const float right = std::clamp(in.right, 0.0f, size.x - left);
  const float bottom = std::clamp(in.bottom, 0.0f, size.y);
  const float top = std::clamp(in.top, 0.0f, size.y - bottom);
  return {left, bottom, size.x - left - right, size.y - top - bottom};
}

namespace {
/// The current world's screen, or a 1920x1080 one with nothing covered when there is none.
const ScreenState& Current() {
  // Static, so that the returned reference stays valid after the call.
  static const ScreenState none;
  const World* world = World::Current();
  const ScreenState* state = world ? world->Find<ScreenState>() : nullptr;
  return state ? *state : none;
}
}  // namespace

Vec2 Screen::Size() {
  return Current().size;
}

Rect Screen::SafeArea() {
  return SafeAreaFromInsets(Size(), Current().safeArea);
}

ScreenOrientation Screen::Orientation() {
  const ScreenOrientation told = Current().orientation;
  return told != ScreenOrientation::Unknown ? told : OrientationFromShape(Size());
}

}  // namespace miro
