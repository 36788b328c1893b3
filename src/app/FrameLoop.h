#pragma once

#include <memory>

#include "app/Game.h"

/// The platform's frame loop, chosen at build time. On the desktop it runs the session's frames
/// in this call, each when it is due, and returns the exit code. In a browser each frame is one
/// of the page's animation frames: the loop takes the session over and this call returns 0 at
/// once; when the session ends the loop stops, and a failure is reported on the console.
int RunFrames(std::unique_ptr<GameSession> session);
