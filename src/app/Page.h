#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/core/Math.h"
#include "platform/ui/Screen.h"

// What the web page around the game tells it. On the desktop there is no page: nothing.

/// Whether the game runs in a web page, where the player leaves by closing it (so Escape on
/// the title does not end the program).
bool RunsInPage();

/// The safe area's margins in pixels of a canvas of that size, from the page's CSS
/// env(safe-area-inset-*) (a notch, rounded corners, the home bar); none on the desktop.
std::optional<miro::SafeAreaInsets> PageSafeArea(miro::Vec2 pixelSize);

/// Gives the page's text field the focus while the game wants typing, so that a phone shows its
/// keyboard (and takes it away when not).
void PageWantText(bool on);

/// What was typed into the page's text field since the last call (a phone's keyboard and an
/// input method commit their words there), in UTF-8; empty on the desktop, where SDL has it.
std::string PageTakeTyped();

/// Whether the page was hidden since the last call (another tab in front, the phone locked,
/// another app): its frames stopped meanwhile.
bool PageWasHidden();

/// Whether a file the game reads is still on its way: the page fetches the music in a package
/// of its own once the game runs (see tools/web.sh), so that the title does not wait for it.
/// Never on the desktop, where every file is there from the start.
bool PageStillFetching(const std::filesystem::path& file);
