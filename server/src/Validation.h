#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace rank {

inline constexpr int kBoardCount = 100;  // boards 0..99

// A board number from the path: "0".."99", or a daily run's board, its date as yyyymmdd
// ("20240131", from 2000 to 2999); digits only, no sign or leading zero.
std::optional<int> ParseBoard(std::string_view text);
// Whether a number is a board: 0..99 or a day's.
bool IsBoard(std::int64_t board);
bool IsDailyBoard(std::int64_t board);

// A decimal integer in [low, high] from a query value: digits only.
std::optional<int> ParseIntInRange(std::string_view text, int low, int high);

bool IsPlayerId(std::string_view text);  // 32 lowercase hex digits
bool IsSecret(std::string_view text);    // 64 lowercase hex digits

// Whether two secrets' hashes are the same, in a time that does not tell where they differ.
bool SameSecretHash(std::string_view a, std::string_view b);

struct NameError {
  std::string reason;   // a stable key: names::NameFaultKey
  std::string message;  // a sentence for a person
};

// The name as the board shows it, by the rule the game shares (names/PlayerName.h): the
// normalised UTF-8, or why it was refused.
std::variant<std::string, NameError> NormaliseName(std::string_view raw);

// A search prefix: the same rule as a name.
inline std::variant<std::string, NameError> NormaliseSearch(std::string_view raw) {
  return NormaliseName(raw);
}

}  // namespace rank
