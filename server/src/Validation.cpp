#include "Validation.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <vector>

namespace rank {
namespace {

bool IsLowerHex(std::string_view text, size_t length) {
  return text.size() == length && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

bool Refused(UChar32 c) {
  if (c == 0x200C || c == 0x200D) return false;  // joiners hold emoji and some scripts together
  switch (u_charType(c)) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_SURROGATE:
    case U_UNASSIGNED:
    case U_PRIVATE_USE_CHAR:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::optional<int> ParseBoard(std::string_view text) {
  if (text.empty() || text.size() > 2 || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  return ParseIntInRange(text, 0, kBoardCount - 1);
}

std::optional<int> ParseIntInRange(std::string_view text, int low, int high) {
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

std::variant<std::string, NameError> NormaliseName(std::string_view raw) {
  // Anything this long is over the limit whatever it holds; it is not worth converting.
  if (raw.size() > 4 * 64) return NameError{"The name must be 1 to 16 characters."};
  UErrorCode status = U_ZERO_ERROR;
  std::vector<UChar> utf16(raw.size() + 1);
  int32_t length = 0;
  u_strFromUTF8(utf16.data(), static_cast<int32_t>(utf16.size()), &length, raw.data(),
                static_cast<int32_t>(raw.size()), &status);
  if (U_FAILURE(status)) return NameError{"The name is not valid UTF-8."};

  // Trim white space and make each run of it one space.
  std::vector<UChar> spaced;
  spaced.reserve(static_cast<size_t>(length));
  bool pendingSpace = false;
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U16_NEXT(utf16.data(), i, length, c);
    // Tabs and line breaks are control characters, refused before white space is folded.
    if (Refused(c)) return NameError{"The name holds a control or invisible character."};
    if (u_isUWhiteSpace(c)) {
      pendingSpace = !spaced.empty();
      continue;
    }
    if (pendingSpace) spaced.push_back(u' ');
    pendingSpace = false;
    if (U_IS_BMP(c)) {
      spaced.push_back(static_cast<UChar>(c));
    } else {
      spaced.push_back(U16_LEAD(c));
      spaced.push_back(U16_TRAIL(c));
    }
  }

  const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
  if (U_FAILURE(status)) return NameError{"The name cannot be normalised."};
  std::vector<UChar> normal(spaced.size() * 3 + 1);
  int32_t normalLength =
      unorm2_normalize(nfc, spaced.data(), static_cast<int32_t>(spaced.size()), normal.data(),
                       static_cast<int32_t>(normal.size()), &status);
  if (U_FAILURE(status)) return NameError{"The name cannot be normalised."};

  int32_t codePoints = u_countChar32(normal.data(), normalLength);
  if (codePoints < 1 || codePoints > kMaxNameCodePoints) {
    return NameError{"The name must be 1 to 16 characters."};
  }
  std::string out(static_cast<size_t>(normalLength) * 4, '\0');
  int32_t outLength = 0;
  u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &outLength, normal.data(), normalLength,
              &status);
  if (U_FAILURE(status)) return NameError{"The name cannot be normalised."};
  out.resize(static_cast<size_t>(outLength));
  return out;
}

}  // namespace rank
