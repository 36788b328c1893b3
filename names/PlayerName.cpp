#include "PlayerName.h"

#include <utf8proc.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace names {
namespace {

constexpr char32_t kZeroWidthNonJoiner = 0x200C;
constexpr char32_t kZeroWidthJoiner = 0x200D;

bool IsJoiner(char32_t c) {
  return c == kZeroWidthNonJoiner || c == kZeroWidthJoiner;
}

// Variation selectors pick a glyph for the character before them (the emoji form of a heart,
// say); they count as its marks.
bool IsVariationSelector(char32_t c) {
  return (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF) ||
         (c >= 0x180B && c <= 0x180D) || c == 0x180F;
}

bool IsMark(char32_t c) {
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ME:
      return true;
    default:
      return IsVariationSelector(c);
  }
}

// The fault of one code point taken alone, or None.
NameFault FaultOf(char32_t c) {
  const auto code = static_cast<utf8proc_int32_t>(c);
  switch (utf8proc_category(code)) {
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
      return NameFault::Control;
    case UTF8PROC_CATEGORY_CF:
      return IsJoiner(c) ? NameFault::None : NameFault::Invisible;
    case UTF8PROC_CATEGORY_CN:
      return NameFault::Unassigned;
    case UTF8PROC_CATEGORY_CO:
      return NameFault::PrivateUse;
    default:
      break;
  }
  // Characters Unicode asks to be shown as nothing (the Hangul fillers, the combining grapheme
  // joiner) and the blank Braille pattern, which looks like a space but is not one.
  if (c == 0x2800) return NameFault::Invisible;
  if (utf8proc_get_property(code)->ignorable && !IsVariationSelector(c)) {
    return NameFault::Invisible;
  }
  return NameFault::None;
}

bool IsSpace(char32_t c) {
  return utf8proc_category(static_cast<utf8proc_int32_t>(c)) == UTF8PROC_CATEGORY_ZS;
}

std::optional<std::u32string> Decode(std::string_view text) {
  std::u32string out;
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  auto left = static_cast<utf8proc_ssize_t>(text.size());
  while (left > 0) {
    utf8proc_int32_t c = 0;
    const utf8proc_ssize_t used = utf8proc_iterate(bytes, left, &c);
    if (used <= 0 || c < 0) return std::nullopt;
    out.push_back(static_cast<char32_t>(c));
    bytes += used;
    left -= used;
  }
  return out;
}

std::string Encode(const std::u32string& text) {
  std::string out;
  utf8proc_uint8_t buffer[4];
  for (char32_t c : text) {
    const utf8proc_ssize_t n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(c), buffer);
    out.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n));
  }
  return out;
}

std::optional<std::string> Compose(const std::string& text) {
  utf8proc_uint8_t* composed = nullptr;
  const utf8proc_ssize_t length =
      utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                   static_cast<utf8proc_ssize_t>(text.size()), &composed,
                   static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
  std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owned(composed, &std::free);
  if (length < 0) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(composed), static_cast<size_t>(length));
}

// Every mark sits on a visible character, at most kMaxMarksOnCharacter of them; every joiner
// stands between two visible characters.
NameFault PlacementFault(const std::u32string& name) {
  int marks = 0;
  bool onCharacter = false;  // the code point before is a visible character or one of its marks
  for (size_t i = 0; i < name.size(); ++i) {
    const char32_t c = name[i];
    if (IsMark(c)) {
      if (!onCharacter) return NameFault::LoneMark;
      if (++marks > kMaxMarksOnCharacter) return NameFault::TooManyMarks;
    } else if (IsJoiner(c)) {
      const bool nextVisible = i + 1 < name.size() && !IsSpace(name[i + 1]) &&
                               !IsJoiner(name[i + 1]) && !IsMark(name[i + 1]);
      if (!onCharacter || !nextVisible) return NameFault::LoneMark;
      onCharacter = false;
      marks = 0;
    } else {
      onCharacter = !IsSpace(c);
      marks = 0;
    }
  }
  return NameFault::None;
}

}  // namespace

NameCheck CheckName(std::string_view text) {
  if (text.size() > kMaxNameBytes) return {std::nullopt, NameFault::TooLong};
  const auto decoded = Decode(text);
  if (!decoded) return {std::nullopt, NameFault::NotUtf8};

  // Trimmed, and each run of white space inside made one space. Tabs and line breaks are
  // control characters, refused before white space is folded.
  std::u32string spaced;
  bool pendingSpace = false;
  for (char32_t c : *decoded) {
    if (const NameFault fault = FaultOf(c); fault != NameFault::None) return {std::nullopt, fault};
    if (IsSpace(c)) {
      pendingSpace = !spaced.empty();
      continue;
    }
    if (pendingSpace) spaced.push_back(U' ');
    pendingSpace = false;
    spaced.push_back(c);
  }
  if (spaced.empty()) return {std::nullopt, NameFault::Empty};

  // Composed (NFC), so that the same name typed two ways is one name.
  auto composed = Compose(Encode(spaced));
  const auto normal = composed ? Decode(*composed) : std::nullopt;
  if (!normal) return {std::nullopt, NameFault::NotUtf8};
  if (const NameFault fault = PlacementFault(*normal); fault != NameFault::None) {
    return {std::nullopt, fault};
  }
  if (normal->size() > static_cast<size_t>(kMaxNameLength)) {
    return {std::nullopt, NameFault::TooLong};
  }
  return {std::move(composed), NameFault::None};
}

const char* NameFaultKey(NameFault fault) {
  switch (fault) {
    case NameFault::None:
      return "";
    case NameFault::Empty:
      return "empty";
    case NameFault::TooLong:
      return "too_long";
    case NameFault::NotUtf8:
      return "not_utf8";
    case NameFault::Control:
      return "control";
    case NameFault::Invisible:
      return "invisible";
    case NameFault::Unassigned:
      return "unassigned";
    case NameFault::PrivateUse:
      return "private_use";
    case NameFault::LoneMark:
      return "lone_mark";
    case NameFault::TooManyMarks:
      return "too_many_marks";
  }
  return "";
}

const char* NameFaultText(NameFault fault) {
  switch (fault) {
    case NameFault::None:
      return "";
    case NameFault::Empty:
      return "The name is empty.";
    case NameFault::TooLong:
      return "The name must be at most 16 characters.";
    case NameFault::NotUtf8:
      return "The name is not valid UTF-8.";
    case NameFault::Control:
      return "The name holds a control character or a line break.";
    case NameFault::Invisible:
      return "The name holds an invisible character.";
    case NameFault::Unassigned:
      return "The name holds a character Unicode has not assigned.";
    case NameFault::PrivateUse:
      return "The name holds a private-use character.";
    case NameFault::LoneMark:
      return "The name holds a mark or joiner with no character to attach to.";
    case NameFault::TooManyMarks:
      return "The name stacks too many marks on one character.";
  }
  return "";
}

std::optional<std::size_t> Utf8Length(std::string_view text) {
  const auto decoded = Decode(text);
  if (!decoded) return std::nullopt;
  return decoded->size();
}

}  // namespace names
