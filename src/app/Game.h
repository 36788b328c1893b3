#pragma once

#include <filesystem>

#include "app/Options.h"

/// Runs the game as the options say, in a window or headless. Returns the exit code.
int RunGame(const Options& options);

/// Re-plays the replay of --verify headless and prints what it found (one JSON line). Returns
/// 0 when it reproduced and its result is the one claimed, 1 otherwise.
int VerifyGame(const Options& options);

/// The assets folder: --assets, else the one built with, else "assets" beside the program.
std::filesystem::path FindAssets(const Options& options);
