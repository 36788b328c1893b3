/*
 * Paints the error page with the display's own renderer and polls SDL for the wish to leave. The
 * constructor picks the font file once, while Draw measures the window and opens the fonts on each
 * call, so the page follows a resize. Without a usable font the background and band still appear,
 * without text.
 */
#include "app/ErrorScreen.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <vector>

namespace {

std::filesystem::path FindFont(const std::filesystem::path& assets) {
  std::vector<std::filesystem::path> found;
  std::error_code ec;
  // With `ec`, a missing fonts folder gives an empty range, and the search goes on to the system's
  // fonts.
  for (const auto& entry : std::filesystem::directory_iterator(assets / "fonts", ec)) {
    const std::string ext = entry.path().extension().string();
    if (ext == ".ttf" || ext == ".otf") found.push_back(entry.path());
  }
  // Directory order is unspecified; sorting makes the same font win on each run.
  std::sort(found.begin(), found.end());
  if (!found.empty()) return found.front();
  for (const char* system :
       {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/TTF/DejaVuSans.ttf"}) {
    if (std::filesystem::exists(system, ec)) return system;
  }
  return {};
}

/// One block of wrapped text at (x, y); returns its height.
int DrawText(SDL_Renderer* renderer, TTF_Font* font, const std::string& text, int x, int y,
             int width, SDL_Color color) {
  // Zero height leaves the caller's `y` where it was.
  if (!font || text.empty()) return 0;
  SDL_Surface* surface =
      TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), color, static_cast<Uint32>(width));
  if (!surface) return 0;
  SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
  // The size is copied because the height is returned after the surface is freed.
  const SDL_Rect to{x, y, surface->w, surface->h};
  if (texture) SDL_RenderCopy(renderer, texture, nullptr, &to);
  SDL_DestroyTexture(texture);
  SDL_FreeSurface(surface);
  return to.h;
}

}  // namespace

ErrorScreen::ErrorScreen(miro::Display& d, const std::filesystem::path& assets, std::string text)
    : display(d), message(std::move(text)), fontFile(FindFont(assets)) {
  // True just when this object started SDL_ttf, so the destructor never shuts down a library that
  // was already running.
  ttfStarted = TTF_WasInit() == 0 && TTF_Init() == 0;
}

ErrorScreen::~ErrorScreen() {
  if (ttfStarted) TTF_Quit();
}

void ErrorScreen::Draw() {
  SDL_Renderer* renderer = display.Renderer();
  const miro::Vec2 size = display.Size();
  const int w = static_cast<int>(size.x);
  const int h = static_cast<int>(size.y);
  SDL_SetRenderDrawColor(renderer, 40, 24, 36, 255);
  SDL_RenderClear(renderer);
  SDL_SetRenderDrawColor(renderer, 230, 90, 90, 255);
  const SDL_Rect band{0, 0, w, std::max(6, h / 90)};
  SDL_RenderFillRect(renderer, &band);

  const int margin = std::max(16, w / 24);
  // Sizes follow the window's height within limits: 720 gives a title of 51 and a body of 24,
  // while 1080 would give 77 and 36 and is held to 64 and 32.
  const int titleSize = std::clamp(h / 14, 14, 64);
  const int bodySize = std::clamp(h / 30, 10, 32);
  TTF_Font* title = fontFile.empty() ? nullptr : TTF_OpenFont(fontFile.string().c_str(), titleSize);
  TTF_Font* body = fontFile.empty() ? nullptr : TTF_OpenFont(fontFile.string().c_str(), bodySize);
  int y = margin;
  // `y` grows by each block's wrapped height, so a long message pushes the closing hint down.
  y += DrawText(renderer, title, "The game data is broken", margin, y, w - 2 * margin,
                {255, 214, 140, 255});
  y += bodySize;
  y += DrawText(renderer, body, message, margin, y, w - 2 * margin, {240, 240, 240, 255});
  y += bodySize;
  DrawText(renderer, body,
           "Fix the file named above and start the game again. Press Escape to close.", margin, y,
           w - 2 * margin, {170, 170, 190, 255});
  if (title) TTF_CloseFont(title);
  if (body) TTF_CloseFont(body);
  display.Present();
}

bool ErrorScreen::QuitRequested() {
  bool quit = false;
  SDL_Event e;
  // Empties the queue even after a quit is seen. Polling also takes in the system's window events,
  // so this must be called regularly.
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_QUIT) quit = true;
    if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE) quit = true;
  }
  return quit;
}
