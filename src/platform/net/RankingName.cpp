#include "platform/net/RankingName.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <vector>

namespace miro {

namespace {

/// Characters no name may hold: controls (tabs and line breaks among them), invisible format
/// marks (direction overrides, zero-width spaces) other than the joiners that hold emoji and
/// some scripts together, line and paragraph separators, unassigned and private-use code points.
bool Refused(UChar32 c) {
  if (c == 0x200C || c == 0x200D) return false;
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

std::optional<std::vector<UChar>> ToUtf16(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  std::vector<UChar> out(text.size() + 1);
  int32_t length = 0;
  u_strFromUTF8(out.data(), static_cast<int32_t>(out.size()), &length, text.data(),
                static_cast<int32_t>(text.size()), &status);
  if (U_FAILURE(status)) return std::nullopt;
  out.resize(static_cast<size_t>(length));
  return out;
}

}  // namespace

std::optional<size_t> Utf8Length(std::string_view text) {
  auto utf16 = ToUtf16(text);
  if (!utf16) return std::nullopt;
  return static_cast<size_t>(u_countChar32(utf16->data(), static_cast<int32_t>(utf16->size())));
}

std::string DropLastCodePoint(std::string_view text) {
  if (text.empty()) return {};
  size_t end = text.size() - 1;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end));
}

RankingNameCheck CheckRankingName(std::string_view text) {
  static constexpr const char* kLength = "the name must be 1 to 16 characters";
  if (text.size() > 4 * 64) return {std::nullopt, kLength};  // over the limit whatever it holds
  const auto utf16 = ToUtf16(text);
  if (!utf16) return {std::nullopt, "the name is not valid UTF-8"};
  const int32_t length = static_cast<int32_t>(utf16->size());

  // Trimmed, and each run of white space inside made one space.
  std::vector<UChar> spaced;
  bool pendingSpace = false;
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U16_NEXT(utf16->data(), i, length, c);
    if (Refused(c)) return {std::nullopt, "the name holds a control or invisible character"};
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

  // Composed (NFC), so that the same name typed two ways is one name.
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
  std::vector<UChar> normal(spaced.size() * 3 + 1);
  const int32_t normalLength =
      U_SUCCESS(status)
          ? unorm2_normalize(nfc, spaced.data(), static_cast<int32_t>(spaced.size()), normal.data(),
                             static_cast<int32_t>(normal.size()), &status)
          : 0;
  if (U_FAILURE(status)) return {std::nullopt, "the name cannot be normalised"};
  const int32_t codePoints = u_countChar32(normal.data(), normalLength);
  if (codePoints < 1 || codePoints > kRankingNameMaxLength) return {std::nullopt, kLength};
  std::string out(static_cast<size_t>(normalLength) * 4, '\0');
  int32_t outLength = 0;
  u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &outLength, normal.data(), normalLength,
              &status);
  if (U_FAILURE(status)) return {std::nullopt, "the name cannot be normalised"};
  out.resize(static_cast<size_t>(outLength));
  return {out, {}};
}

}  // namespace miro
