#pragma once

#include <string_view>

#include "platform/core/Math.h"

namespace miro {

/// How the device is held. A desktop window, or a display that does not tell, reports landscape
/// or portrait by the window's shape.
enum class ScreenOrientation {
  Unknown,
  Portrait,
  PortraitUpsideDown,
  LandscapeLeft,
  LandscapeRight,
  FaceUp,
  FaceDown
};

std::string_view OrientationName(ScreenOrientation o);

/// Margins of the screen that notches and rounded corners cover, in pixels.
struct SafeAreaInsets {
  float left = 0;
  float top = 0;
  float right = 0;
  float bottom = 0;
  friend bool operator==(const SafeAreaInsets&, const SafeAreaInsets&) = default;
};

/// What the window or the headless surface tells the runtime of the screen before every frame;
/// the runtime keeps it as a service of the world (World::Find<ScreenState>()).
struct ScreenState {
  Vec2 size{1920, 1080};
  SafeAreaInsets safeArea;
  ScreenOrientation orientation = ScreenOrientation::Unknown;
};

/// The screen as UI code reads it: its size in pixels, the safe area and the orientation. All
/// of it comes from the current runtime, which the window or the headless surface keeps up to
/// date before every frame.
struct Screen final {
  static Vec2 Size();
  /// The part of the screen that nothing covers, in pixels with y up from the bottom left.
  static Rect SafeArea();
  static ScreenOrientation Orientation();
};

/// Landscape (left) when the screen is at least as wide as it is tall, portrait otherwise.
ScreenOrientation OrientationFromShape(Vec2 size);
/// The safe area of a screen of this size with these margins, y up from the bottom left.
Rect SafeAreaFromInsets(Vec2 size, const SafeAreaInsets& insets);

}  // namespace miro
