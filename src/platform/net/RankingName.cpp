/*
 * Wraps the shared name rules for the client and trims text by code point.
 */
#include "platform/net/RankingName.h"

namespace miro {

std::optional<size_t> Utf8Length(std::string_view text) {
  return names::Utf8Length(text);
}

std::string DropLastCodePoint(std::string_view text) {
  if (text.empty()) return {};
  // Steps back over continuation bytes (10xxxxxx): in 61 C3 A9, end goes from 2 to 1, leaving 61.
  size_t end = text.size() - 1;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end));
}

RankingNameCheck CheckRankingName(std::string_view text) {
  names::NameCheck check = names::CheckName(text);
  return {std::move(check.name), check.fault, names::NameFaultText(check.fault)};
}

}  // namespace miro
