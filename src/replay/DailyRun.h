#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "replay/Replay.h"

/// The daily run: one course a day, the same for every player, from a seed made of the date
/// (UTC). Its replays say the date and start from that seed with nothing drawn before.
namespace DailyRun {

/// Today (UTC) as yyyymmdd, or the day set for tests and tools.
uint32_t Today();
/// Sets the day Today answers (0: the clock's again). For --date.
void SetToday(uint32_t date);
/// Whether yyyymmdd names a day of the calendar (from 2000 to 2999).
bool IsDate(uint32_t date);
/// "YYYY-MM-DD" to yyyymmdd; 0 when it is no date.
uint32_t ParseDate(const std::string& text);
/// What a day's run and board are headed with: "DAILY 2025-03-14".
std::string Heading(uint32_t date);
/// The seed of that day's course.
uint64_t Seed(uint32_t date);

/// A run of a day to race as a ghost whenever that day's run is started (a top run downloaded
/// from the online board, say: --race FILE).
void Race(Replay run);
/// The runs to race on that day.
std::vector<Replay> RacedOn(uint32_t date);

}  // namespace DailyRun
