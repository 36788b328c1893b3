#pragma once

#include <optional>

#include "platform/core/Math.h"
#include "platform/ui/Screen.h"

// What the web page around the game tells it. On the desktop there is no page: nothing.

/// Whether the game runs in a web page, where the player leaves by closing it (so Escape on
/// the title does not end the program).
bool RunsInPage();

/// The safe area's margins in pixels of a canvas of that size, from the page's CSS
/// env(safe-area-inset-*) (a notch, rounded corners, the home bar); none on the desktop.
std::optional<miro::SafeAreaInsets> PageSafeArea(miro::Vec2 pixelSize);
