#include "platform/runtime/WebBrowser.h"

#include <SDL.h>

#include "platform/core/Log.h"

namespace miro {

namespace {

std::function<bool(const std::string&)>& Opener() {
  static std::function<bool(const std::string&)> opener;
  return opener;
}

}  // namespace

bool WebBrowser::IsWebAddress(const std::string& url) {
  const bool scheme = url.starts_with("https://") || url.starts_with("http://");
  if (!scheme || url.size() > 2000) return false;
  const size_t hostStart = url.find("//") + 2;
  if (hostStart >= url.size() || url[hostStart] == '/') return false;
  for (unsigned char c : url) {
    if (c <= 0x20 || c == 0x7F || c == '"' || c == '<' || c == '>' || c == '\\') return false;
  }
  return true;
}

bool WebBrowser::Open(const std::string& url) {
  if (!IsWebAddress(url)) {
    Log::Warning("not a web address, not opened: \"" + url.substr(0, 200) + "\"");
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
