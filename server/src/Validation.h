#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace rank {

inline constexpr int kBoardCount = 100;  // boards 0..99
inline constexpr int kMaxNameCodePoints = 16;

// A board number from the path: "0".."99", digits only, no sign or leading zero.
std::optional<int> ParseBoard(std::string_view text);

// A decimal integer in [low, high] from a query value: digits only.
std::optional<int> ParseIntInRange(std::string_view text, int low, int high);

bool IsPlayerId(std::string_view text);  // 32 lowercase hex digits
bool IsSecret(std::string_view text);    // 64 lowercase hex digits

struct NameError {
  std::string message;
};

// The name as the board shows it: valid UTF-8, white space trimmed and runs of it made one
// space, NFC, 1 to 16 code points, no control, format (except joiners), separator, unassigned
// or private-use characters. Returns the normalised UTF-8 or why it was refused.
std::variant<std::string, NameError> NormaliseName(std::string_view raw);

// A search prefix: the same rule as a name.
inline std::variant<std::string, NameError> NormaliseSearch(std::string_view raw) {
  return NormaliseName(raw);
}

}  // namespace rank
