#pragma once

#include <filesystem>

namespace testing_support {

/// Copies the game's content into `root` with one known area after the start: flat ground and
/// a slime at column 30, which a runner that never jumps runs into, so that a run ends by
/// itself. The game's tests and the ranking server's record their runs on it.
void WriteKnownCourse(const std::filesystem::path& root);

}  // namespace testing_support
