#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "PlayerName.h"

namespace miro {

/// The rule for a name on a ranking board, the same on the client and the server (one source,
/// names/PlayerName.h): valid UTF-8; no control characters (tabs, line breaks, separators), no
/// invisible characters (format marks other than the joiners, fillers, blanks), unassigned or
/// private-use code points; white space trimmed from both ends and each run of it inside made
/// one space; composed (NFC); every combining mark and joiner on a visible character; then 1 to
/// kRankingNameMaxLength characters (code points). A name may be in any script.
inline constexpr int kRankingNameMaxLength = names::kMaxNameLength;

struct RankingNameCheck {
  std::optional<std::string> name;                  // the trimmed name, when it is acceptable
  names::NameFault fault = names::NameFault::None;  // why not, otherwise
  std::string problem;  // the fault in English (names::NameFaultText), empty when acceptable
};

RankingNameCheck CheckRankingName(std::string_view text);

/// The number of code points of valid UTF-8 text; nullopt when it is not valid UTF-8.
std::optional<size_t> Utf8Length(std::string_view text);

/// The text without its last code point (for a backspace); valid UTF-8 in, valid UTF-8 out.
std::string DropLastCodePoint(std::string_view text);

}  // namespace miro
