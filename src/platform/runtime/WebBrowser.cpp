#include "platform/runtime/WebBrowser.h"

#include <SDL.h>

#include <cctype>
#include <string_view>

#include "platform/core/Log.h"
#include "platform/core/Utf8.h"

namespace miro {

namespace {

std::function<bool(const std::string&)>& Opener() {
  static std::function<bool(const std::string&)> opener;
  return opener;
}

}  // namespace

namespace {

/// The next code point of UTF-8 text, or -1 for a malformed sequence; moves `at` past it.
int32_t NextCodePoint(std::string_view text, size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at++]);
  if (lead < 0x80) return lead;
  const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 ? 1 : -1;
  if (extra < 0 || lead > 0xF4) return -1;
  int32_t cp = lead & (0x3F >> extra);
  for (int i = 0; i < extra; ++i) {
    if (at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) return -1;
    cp = cp << 6 | (static_cast<unsigned char>(text[at++]) & 0x3F);
  }
  const int32_t least[] = {0, 0x80, 0x800, 0x10000};
  if (cp < least[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
  return cp;
}

/// Characters that show nothing or turn the text around: an address holding one does not read
/// as what it opens.
bool Hidden(int32_t cp) {
  return (cp >= 0x80 && cp <= 0x9F) || cp == 0xAD || cp == 0x61C ||
         (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x2028 && cp <= 0x202E) ||
         (cp >= 0x2060 && cp <= 0x2069) || cp == 0xFEFF || (cp >= 0xFFF9 && cp <= 0xFFFB);
}

}  // namespace

bool WebBrowser::IsWebAddress(const std::string& url) {
  // The scheme in any case ("HTTPS://" is an address too).
  std::string scheme;
  for (char c : url.substr(0, 8))
    scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const bool web = scheme.starts_with("https://") || scheme.starts_with("http://");
  if (!web || url.size() > 2000) return false;
  const size_t hostStart = url.find("//") + 2;
  if (hostStart >= url.size() || url[hostStart] == '/') return false;
  for (size_t at = 0; at < url.size();) {
    const int32_t c = NextCodePoint(url, at);
    if (c < 0 || c <= 0x20 || c == 0x7F || c == '"' || c == '<' || c == '>' || c == '\\' ||
        Hidden(c))
      return false;
  }
  return true;
}

bool WebBrowser::Open(const std::string& url) {
  if (!IsWebAddress(url)) {
    Log::Warning("not a web address, not opened: \"" + Utf8Prefix(url, 200) + "\"");
    return false;
  }
  if (Opener()) return Opener()(url);
  if (SDL_OpenURL(url.c_str()) != 0) {
    Log::Warning("the browser could not open " + url + ": " + SDL_GetError());
    return false;
  }
  return true;
}

void WebBrowser::SetOpener(std::function<bool(const std::string&)> opener) {
  Opener() = std::move(opener);
}

}  // namespace miro
