#pragma once

#include <filesystem>

#include "app/Options.h"

/// Runs the game as the options say, in a window or headless. Returns the exit code.
int RunGame(const Options& options);

/// The assets folder the options name, or the one the game was built with, or one beside it.
std::filesystem::path AssetsFolder(const Options& options);
