#include <emscripten.h>

#include <cstdlib>

#include "app/Page.h"

namespace {

// The page keeps the safe area's CSS margins (env(safe-area-inset-*)) and the canvas's CSS
// width up to date in Module.miroSafeArea (see index.html); the margins are CSS pixels of the
// canvas's box.
EM_JS(int, miro_page_safe_area, (float* out, float pixelWidth), {
  var area = Module.miroSafeArea;
  if (!area || !area.width) return 0;
  var scale = pixelWidth / area.width;
  HEAPF32[(out >> 2) + 0] = area.left * scale;
  HEAPF32[(out >> 2) + 1] = area.top * scale;
  HEAPF32[(out >> 2) + 2] = area.right * scale;
  HEAPF32[(out >> 2) + 3] = area.bottom * scale;
  return 1;
});

EM_JS(void, miro_page_want_text, (int on), { Module.miroWantText(!!on); });

// The page keeps what its text field took in Module.miroTyped (see index.html).
EM_JS(char*, miro_page_take_typed, (), {
  var typed = Module.miroTyped || "";
  Module.miroTyped = "";
  if (!typed) return 0;
  var size = lengthBytesUTF8(typed) + 1;
  var text = _malloc(size);
  stringToUTF8(typed, text, size);
  return text;
});

// Set by the page's set-up (pre.js) when the page is hidden.
EM_JS(int, miro_page_was_hidden, (), {
  var hidden = !!Module.miroWasHidden;
  Module.miroWasHidden = false;
  return hidden;
});

// The files of the page's later package (Module.miroLater, see index.html), by their paths in
// the page's file system.
EM_JS(int, miro_page_fetches_later, (const char* path), {
  var later = Module.miroLater;
  return later && later.has(UTF8ToString(path)) ? 1 : 0;
});

}  // namespace

bool RunsInPage() {
  return true;
}

std::optional<miro::SafeAreaInsets> PageSafeArea(miro::Vec2 pixelSize) {
  float m[4] = {};
  if (!miro_page_safe_area(m, pixelSize.x)) return std::nullopt;
  return miro::SafeAreaInsets{m[0], m[1], m[2], m[3]};
}

void PageWantText(bool on) {
  miro_page_want_text(on ? 1 : 0);
}

std::string PageTakeTyped() {
  char* typed = miro_page_take_typed();
  if (!typed) return {};
  std::string text(typed);
  std::free(typed);
  return text;
}

bool PageWasHidden() {
  return miro_page_was_hidden() != 0;
}

bool PageStillFetching(const std::filesystem::path& file) {
  const std::string path = std::filesystem::absolute(file).lexically_normal().string();
  return miro_page_fetches_later(path.c_str()) != 0 && !std::filesystem::exists(file);
}
