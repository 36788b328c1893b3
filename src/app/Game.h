#pragma once

#include "app/Options.h"

/// Runs the game as the options say, in a window or headless. Returns the exit code.
int RunGame(const Options& options);
