/*
 * Checks the text and numbers of a request and turns them into boards, ids and names. Bad input
 * comes back as nullopt, false or a NameError, not as an exception. ParseBoard rests on
 * ParseIntInRange for the digits and on IsDailyBoard for the calendar.
 */
#include "Validation.h"

#include <chrono>

// mbedTLS 2.28's constant_time.h declares its functions without C linkage.
extern "C" {
#include <mbedtls/constant_time.h>
}

#include <algorithm>

#include "PlayerName.h"

namespace rank {
namespace {

bool IsLowerHex(std::string_view text, size_t length) {
  return text.size() == length && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

}  // namespace

std::optional<int> ParseBoard(std::string_view text) {
  // "0" passes but "07" does not, so that a board has one spelling.
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  if (text.size() == 8) {
    auto day = ParseIntInRange(text, 20000101, 29991231);
    // The range alone would let "20230229" through; the calendar check refuses it, as that year
    // has no 29 February.
    if (day && IsDailyBoard(*day)) return day;
    return std::nullopt;
  }
  if (text.size() > 2) return std::nullopt;
  return ParseIntInRange(text, 0, kBoardCount - 1);
}

bool IsDailyBoard(std::int64_t board) {
  if (board < 20000101 || board > 29991231) return false;
  const auto year = static_cast<int>(board / 10000);
  // 20240131 / 100 is 202401, and % 100 leaves month 1.
  const auto month = static_cast<unsigned>(board / 100 % 100);
  const auto day = static_cast<unsigned>(board % 100);
  return std::chrono::year_month_day(std::chrono::year(year), std::chrono::month(month),
                                     std::chrono::day(day))
      .ok();
}

bool IsBoard(std::int64_t board) {
  return (board >= 0 && board < kBoardCount) || IsDailyBoard(board);
}

std::optional<int> ParseIntInRange(std::string_view text, int low, int high) {
  // Nine digits come to 999999999 at most, which fits an int, so the sum below cannot overflow.
  if (text.empty() || text.size() > 9) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < low || value > high) return std::nullopt;
  return value;
}

bool IsPlayerId(std::string_view text) {
  return IsLowerHex(text, 32);
}
bool IsSecret(std::string_view text) {
  return IsLowerHex(text, 64);
}

bool SameSecretHash(std::string_view a, std::string_view b) {
  // The sizes must match first, since the comparison reads a.size() bytes from both.
  return a.size() == b.size() && mbedtls_ct_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::variant<std::string, NameError> NormaliseName(std::string_view raw) {
  names::NameCheck check = names::CheckName(raw);
  if (!check.name) {
    return NameError{names::NameFaultKey(check.fault), names::NameFaultText(check.fault)};
  }
  return std::move(*check.name);
}

}  // namespace rank
