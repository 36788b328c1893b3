/*
 * Gives each calendar day one number, yyyymmdd, and derives from it the heading, the course seed
 * and the list of ghosts to race. The set day and the raced runs are kept for the whole process,
 * so a day set once holds for later calls of Today.
 */
#include "replay/DailyRun.h"

#include <chrono>
#include <cstdio>
#include <string>

#include "platform/store/Crypto.h"

namespace {
uint32_t setDay = 0;
std::vector<Replay>& Raced() {
  static std::vector<Replay> raced;
  return raced;
}
}  // namespace

namespace DailyRun {

uint32_t Today() {
  if (setDay != 0) return setDay;
  const auto days = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
  const std::chrono::year_month_day ymd{days};
  return static_cast<uint32_t>(static_cast<int>(ymd.year())) * 10000 +
         static_cast<uint32_t>(ymd.month()) * 100 + static_cast<uint32_t>(ymd.day());
}

void SetToday(uint32_t date) {
  setDay = date;
}

bool IsDate(uint32_t date) {
  // 20250230 splits into 2025, 2 and 30, which ok() turns down. A number too large for a year is
  // caught by the range test.
  const std::chrono::year_month_day ymd{std::chrono::year(static_cast<int>(date / 10000)),
                                        std::chrono::month(date / 100 % 100),
                                        std::chrono::day(date % 100)};
  return date >= 20000101 && date <= 29991231 && ymd.ok();
}

uint32_t ParseDate(const std::string& text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return 0;
  uint32_t date = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (i == 4 || i == 7) continue;
    if (text[i] < '0' || text[i] > '9') return 0;
    date = date * 10 + static_cast<uint32_t>(text[i] - '0');
  }
  return IsDate(date) ? date : 0;
}

std::string Heading(uint32_t date) {
  char text[24];
  std::snprintf(text, sizeof text, "DAILY %04u-%02u-%02u", date / 10000, date / 100 % 100,
                date % 100);
  return text;
}

uint64_t Seed(uint32_t date) {
  const miro::Bytes digest = miro::Sha256("Miro Run daily " + std::to_string(date));
  uint64_t seed = 0;
  // Takes the digest's first eight bytes, lowest first, whatever the machine's byte order. Another
  // hashed text would give every day another course.
  for (int i = 0; i < 8; ++i)
    seed |= static_cast<uint64_t>(digest[static_cast<size_t>(i)]) << (8 * i);
  return seed;
}

void Race(Replay run) {
  Raced().push_back(std::move(run));
}

std::vector<Replay> RacedOn(uint32_t date) {
  std::vector<Replay> raced;
  for (const Replay& r : Raced()) {
    if (r.dailyDate == date) raced.push_back(r);
  }
  return raced;
}

}  // namespace DailyRun
