#pragma once

#include <filesystem>
#include <iosfwd>

/// `miro-run --check-content`: loads every scene, template, data asset (stage tables among
/// them), map and picture the assets folder holds, without running the game, and prints every
/// problem found, not only the first: errors (what would stop the game) and warnings (areas the
/// runner cannot cross with its own jumps, objects outside their area, files nothing uses).
/// Returns the exit code: 1 when there are errors, else 0.
int CheckContent(const std::filesystem::path& assets, std::ostream& out);
