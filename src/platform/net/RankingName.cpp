#include "platform/net/RankingName.h"

#include <vector>

namespace miro {

namespace {

/// Decodes valid UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF).
std::optional<std::vector<char32_t>> Decode(std::string_view s) {
  std::vector<char32_t> out;
  size_t i = 0;
  while (i < s.size()) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    int extra = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if (b0 < 0x80) {
      cp = b0;
    } else if ((b0 & 0xE0) == 0xC0) {
      extra = 1, cp = b0 & 0x1F, minimum = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
      extra = 2, cp = b0 & 0x0F, minimum = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
      extra = 3, cp = b0 & 0x07, minimum = 0x10000;
    } else {
      return std::nullopt;
    }
    if (i + static_cast<size_t>(extra) >= s.size() && extra > 0) return std::nullopt;  // cut short
    for (int k = 1; k <= extra; ++k) {
      const auto b = static_cast<unsigned char>(s[i + k]);
      if ((b & 0xC0) != 0x80) return std::nullopt;
      cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    out.push_back(cp);
    i += 1 + extra;
  }
  return out;
}

bool IsWhiteSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

/// Control characters, line and paragraph separators, and the invisible marks that change how
/// the rest of a line is shown (bidirectional overrides), which could disguise a name.
bool IsForbidden(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF ||
         (c >= 0xFFF9 && c <= 0xFFFB);
}

}  // namespace

std::optional<size_t> Utf8Length(std::string_view text) {
  auto decoded = Decode(text);
  if (!decoded) return std::nullopt;
  return decoded->size();
}

std::string DropLastCodePoint(std::string_view text) {
  if (text.empty()) return {};
  size_t end = text.size() - 1;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end));
}

RankingNameCheck CheckRankingName(std::string_view text) {
  const auto decoded = Decode(text);
  if (!decoded) return {std::nullopt, "the name is not valid UTF-8"};
  const std::vector<char32_t>& cps = *decoded;
  size_t first = 0;
  size_t last = cps.size();
  while (first < last && IsWhiteSpace(cps[first])) ++first;
  while (last > first && IsWhiteSpace(cps[last - 1])) --last;
  if (first == last) return {std::nullopt, "the name is empty"};
  if (last - first > static_cast<size_t>(kRankingNameMaxLength)) {
    return {std::nullopt, "the name is longer than 16 characters"};
  }
  for (size_t k = first; k < last; ++k) {
    if (IsForbidden(cps[k])) return {std::nullopt, "the name holds a control character"};
  }
  // Byte offsets of the trimmed part: walk the text again.
  size_t byte = 0;
  size_t begin = 0;
  size_t endByte = text.size();
  for (size_t k = 0; k <= cps.size(); ++k) {
    if (k == first) begin = byte;
    if (k == last) {
      endByte = byte;
      break;
    }
    const auto b0 = static_cast<unsigned char>(text[byte]);
    byte += b0 < 0x80 ? 1 : (b0 & 0xE0) == 0xC0 ? 2 : (b0 & 0xF0) == 0xE0 ? 3 : 4;
  }
  return {std::string(text.substr(begin, endByte - begin)), {}};
}

}  // namespace miro
