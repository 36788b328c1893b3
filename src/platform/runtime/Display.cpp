/*
 * Opens and owns the SDL target that frames are drawn to, either a real window or a block of
 * memory when there is no window. Both factories start the video subsystem and build a Display
 * step by step, throwing on failure with SDL's reason; the destructor then frees whatever was
 * already made. After that callers draw through the one renderer in either mode, and a null window
 * is what marks the headless case. Graphics asks for the size each frame and calls Present last.
 */
#include <SDL.h>

#include <cstdlib>
#include <stdexcept>

#include "platform/core/Log.h"
#include "platform/runtime/Graphics.h"

namespace miro {

std::unique_ptr<Display> Display::OpenWindow(const std::string& title, int width, int height) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError() +
                             "\n(no display? run with --headless to play without a window)");
  }
  // With no display SDL falls back to drivers that show nothing; say so instead of running blind.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  // Asking for such a driver by name is allowed: with SDL_VIDEODRIVER=dummy the window is made on
  // it, while the same driver reached with the variable unset throws.
  if ((driver == "offscreen" || driver == "dummy") && !(asked && driver == asked)) {
    throw std::runtime_error(
        "cannot open a window: no display was found (is DISPLAY or "
        "WAYLAND_DISPLAY set?)\n(run with --headless to play without a "
        "window, or under xvfb-run to get a virtual display)");
  }
  std::unique_ptr<Display> d(new Display());
  d->window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                               height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!d->window) {
    throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError() +
                             "\n(run with --headless to play without a window)");
  }
  // Frames shown at the display's refresh where there is an accelerated renderer to wait for it.
  d->renderer =
      SDL_CreateRenderer(d->window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  // Vsync is given up before acceleration, and the software renderer is the last resort.
  if (!d->renderer) d->renderer = SDL_CreateRenderer(d->window, -1, SDL_RENDERER_ACCELERATED);
  if (!d->renderer) d->renderer = SDL_CreateRenderer(d->window, -1, SDL_RENDERER_SOFTWARE);
  if (!d->renderer) {
    throw std::runtime_error(std::string("cannot draw in the window: ") + SDL_GetError());
  }
  // This mode governs fills and lines only; textures carry their own blend mode.
  SDL_SetRenderDrawBlendMode(d->renderer, SDL_BLENDMODE_BLEND);
  return d;
}

std::unique_ptr<Display> Display::OpenHeadless(int width, int height) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    throw std::runtime_error(std::string("cannot start the video subsystem: ") + SDL_GetError());
  }
  std::unique_ptr<Display> d(new Display());
  // The frame's pixels come zeroed from the system (calloc of a large block), not cleared by
  // hand: a 1920x1080 frame is 8 MB that nothing reads before the first frame is drawn.
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
    throw std::runtime_error("cannot make a frame of " + std::to_string(width) + "x" +
                             std::to_string(height) + " pixels (1 to 16384 each way)");
  }
  // At the largest size allowed this is 16384 x 16384 x 4 bytes, 1 GiB, with rows of 65536 bytes.
  d->pixels = std::calloc(static_cast<size_t>(width) * static_cast<size_t>(height), 4);
  if (d->pixels) {
    // The surface borrows the pixels and SDL will not free them, so they must outlive it.
    d->surface = SDL_CreateRGBSurfaceWithFormatFrom(d->pixels, width, height, 32, width * 4,
                                                    SDL_PIXELFORMAT_ARGB8888);
  }
  if (!d->surface)
    throw std::runtime_error(std::string("cannot make the frame: ") + SDL_GetError());
  d->renderer = SDL_CreateSoftwareRenderer(d->surface);
  if (!d->renderer) {
    throw std::runtime_error(std::string("cannot make the software renderer: ") + SDL_GetError());
  }
  SDL_SetRenderDrawBlendMode(d->renderer, SDL_BLENDMODE_BLEND);
  return d;
}

// The renderer goes first because it draws into the surface or window, and the pixels go after the
// surface that points at them.
Display::~Display() {
  if (renderer) SDL_DestroyRenderer(renderer);
  if (surface) SDL_FreeSurface(surface);
  std::free(pixels);
  if (window) SDL_DestroyWindow(window);
}

// Measured in the renderer's pixels: on a high-DPI screen this can be more than the width and
// height the window was opened with.
Vec2 Display::Size() const {
  int w = 0;
  int h = 0;
  SDL_GetRendererOutputSize(renderer, &w, &h);
  return {static_cast<float>(w), static_cast<float>(h)};
}

void Display::ToggleFullscreen() {
  if (!window) return;
  const bool full = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

// Without a window the finished frame simply stays in the surface, where SaveScreenshot can read
// it back through the renderer.
void Display::Present() {
  if (window) SDL_RenderPresent(renderer);
}

}  // namespace miro
