#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The rule for a player's name on a ranking board, one source compiled into the game and the
// ranking server, so that both take and refuse the same names for the same reasons.
namespace names {

inline constexpr int kMaxNameLength = 16;       // code points, after normalising
inline constexpr int kMaxMarksOnCharacter = 4;  // combining marks on one character
// Longer input is over the length whatever it holds; it is refused without being read.
inline constexpr std::size_t kMaxNameBytes = 4 * 64;

// Why a name was refused. Each has a stable key (NameFaultKey) and an English sentence
// (NameFaultText); the game may say it in its own words.
enum class NameFault {
  None,
  Empty,         // nothing left once white space is trimmed
  TooLong,       // more than kMaxNameLength characters
  NotUtf8,       // not valid UTF-8
  Control,       // a control character: tabs, line breaks, line and paragraph separators
  Invisible,     // a character that shows nothing: format marks (other than joiners), fillers,
                 // blanks
  Unassigned,    // a code point Unicode has not assigned
  PrivateUse,    // a private-use code point
  LoneMark,      // a combining mark or joiner with no visible character to attach to
  TooManyMarks,  // more than kMaxMarksOnCharacter combining marks on one character
};

struct NameCheck {
  std::optional<std::string> name;  // the name as the board keeps it, when it is acceptable
  NameFault fault = NameFault::None;
};

// Checks a name as typed and returns it normalised: valid UTF-8; no control, invisible,
// unassigned or private-use characters (the zero-width joiners of emoji and of some scripts
// are allowed between two visible characters); white space trimmed from both ends and each run
// of it inside made one space; composed (NFC); every combining mark on a visible character,
// at most kMaxMarksOnCharacter on one; then 1 to kMaxNameLength code points.
NameCheck CheckName(std::string_view text);

// "empty", "too_long", "not_utf8", "control", "invisible", "unassigned", "private_use",
// "lone_mark", "too_many_marks"; "" for None.
const char* NameFaultKey(NameFault fault);

// One sentence for a person, e.g. "The name must be at most 16 characters."; "" for None.
const char* NameFaultText(NameFault fault);

// The number of code points of valid UTF-8 text; nullopt when it is not valid UTF-8.
std::optional<std::size_t> Utf8Length(std::string_view text);

}  // namespace names
