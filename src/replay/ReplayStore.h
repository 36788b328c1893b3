#pragma once

#include <optional>
#include <string>

#include "replay/Replay.h"

/// The runs the game keeps in the data directory (replays/): the last run finished ("last"),
/// the best ("best", the highest score) and the best of each day's daily run ("daily-YYYYMMDD").
/// Each is written atomically. A file that cannot be read as a replay is moved aside as
/// "<name>.mrr.damaged-N" and reported in the log, and then counts as missing.
namespace ReplayStore {

std::optional<Replay> Read(const std::string& name);
/// Throws std::runtime_error naming the file when it cannot be written.
void Write(const std::string& name, const Replay& replay);
/// Keeps a finished run: always as the last; as the best (and as its day's best, for a daily
/// run) when it scored more than the one kept. Failures are logged: keeping is never worth
/// stopping the game for.
void Keep(const Replay& run);
/// The name a day's best daily run is kept under.
std::string DailyName(uint32_t date);

}  // namespace ReplayStore
