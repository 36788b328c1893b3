#pragma once

#include <string>
#include <string_view>

namespace miro {

/// At most maxBytes of the text's start, never cut inside a UTF-8 character: for messages that
/// quote outside text (a setting, an address) in part.
inline std::string Utf8Prefix(std::string_view text, size_t maxBytes) {
  if (text.size() <= maxBytes) return std::string(text);
  size_t end = maxBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end));
}

}  // namespace miro
