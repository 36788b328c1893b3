#pragma once

#include <functional>
#include <string>

namespace miro {

/// Opening a web address in the device's browser.
struct WebBrowser final {
  /// Opens an http or https address through SDL_OpenURL, or through the opener set with
  /// SetOpener (a headless run sets one that only logs). Any other address (another scheme,
  /// spaces, control characters) is refused with a warning. Returns whether it was passed on.
  static bool Open(const std::string& url);
  /// Replaces how addresses are opened; an empty function restores SDL's.
  static void SetOpener(std::function<bool(const std::string&)> opener);
  /// Whether the address is one Open passes on.
  static bool IsWebAddress(const std::string& url);
};

}  // namespace miro
