/*
 * Holds the label's field description and the UTF-8 decoder that turns its bytes into code points.
 * Nothing is drawn or measured here.
 */
#include "platform/ui/Text.h"

#include "platform/core/Fields.h"

// Pairs each alignment with its name in data; a new alignment needs an entry here as well.
template <>
struct miro::EnumNames<miro::Text::Alignment> {
  using A = miro::Text::Alignment;
  static constexpr std::pair<std::string_view, A> values[] = {
      {"UpperLeft", A::UpperLeft},       {"UpperCenter", A::UpperCenter},
      {"UpperRight", A::UpperRight},     {"MiddleLeft", A::MiddleLeft},
      {"MiddleCenter", A::MiddleCenter}, {"MiddleRight", A::MiddleRight},
      {"LowerLeft", A::LowerLeft},       {"LowerCenter", A::LowerCenter},
      {"LowerRight", A::LowerRight}};
};

namespace miro {

void Text::Describe(FieldReader& f) {
  Graphic::Describe(f);
  f.Field("text", text);
  f.Field("font", font);
  f.Field("fontSize", fontSize, 1, kMaxFontSize);
  f.Field("alignment", alignment);
  f.Field("lineSpacing", lineSpacing, 0, kMaxLineSpacing);
  f.Field("shrinkToFit", shrinkToFit);
  f.Field("outlineWidth", outlineWidth, 0, kMaxFontSize);
  f.Field("outlineColor", outlineColor);
  f.Field("shadowOffset", shadowOffset, -kMaxFontSize, kMaxFontSize);
  f.Field("shadowColor", shadowColor);
}

std::u32string DecodeUtf8(std::string_view s) {
  std::u32string out;
  // Enough for any input: each pass consumes at least one byte and adds one code point.
  out.reserve(s.size());
  constexpr char32_t kBad = 0xFFFD;
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    int extra = 0;
    char32_t cp = 0;
    if (b < 0x80) {
      cp = b;
    } else if ((b & 0xE0) == 0xC0) {
      extra = 1;
      cp = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
      extra = 2;
      cp = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
      extra = 3;
      cp = b & 0x07;
    } else {
      out.push_back(kBad);
      ++i;
      continue;
    }
    int good = 0;  // continuation bytes that follow
    // The length is checked before the byte is read. For E2 82 AC, cp goes from 0x02 to 0x82 to
    // 0x20AC, the euro sign.
    while (good < extra && i + 1 + good < s.size() &&
           (static_cast<unsigned char>(s[i + 1 + good]) & 0xC0) == 0x80) {
      cp = (cp << 6) | (static_cast<unsigned char>(s[i + 1 + good]) & 0x3F);
      ++good;
    }
    if (good < extra) {
      // Cut short: the lead and its continuation bytes read as one broken character.
      out.push_back(kBad);
      // Skips only the bytes that belonged to the broken character, so E2 82 41 gives one U+FFFD
      // and then "A".
      i += 1 + good;
      continue;
    }
    // Overlong forms, surrogates and values past the last code point: each byte is broken.
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    // C0 80 decodes to 0, below the two-byte minimum 0x80. Only the lead is skipped, and the stray
    // 80 then gives a second U+FFFD.
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(kBad);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += 1 + extra;
  }
  return out;
}

}  // namespace miro
