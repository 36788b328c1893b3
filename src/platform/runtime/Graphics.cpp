#include "platform/runtime/Graphics.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>

#include "platform/core/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/Pictures.h"
#include "platform/render/ScreenDrawer.h"
#include "platform/runtime/detail/SdlColor.h"
#include "platform/store/AtomicFile.h"
#include "platform/ui/detail/GlyphCache.h"
#include "platform/ui/detail/UiRenderer.h"

namespace miro {
using detail::Byte;

namespace {

class SdlScreenDrawer final : public ScreenDrawer {
 public:
  SdlScreenDrawer(SDL_Renderer* r, AtlasPicture w, Vec2 s, std::function<void(SDL_Texture*)> c)
      : renderer(r), white(w), size(s), count(std::move(c)) {}
  void FillRect(float x, float y, float width, float height, Color c) override {
    if (!white) return;
    SDL_SetTextureColorMod(white.texture, Byte(c.r), Byte(c.g), Byte(c.b));
    SDL_SetTextureAlphaMod(white.texture, Byte(c.a));
    const SDL_FRect rect{x, y, width, height};
    count(white.texture);
    SDL_RenderCopyF(renderer, white.texture, &white.source, &rect);
  }
  Vec2 ScreenSize() const override { return size; }

 private:
  SDL_Renderer* renderer;
  AtlasPicture white;
  Vec2 size;
  std::function<void(SDL_Texture*)> count;
};

// A picture asked for at this many sizes is taken for one that changes size: from then on its
// new sizes are rounded up to steps, rasterised there and scaled down a little when drawn.
constexpr size_t kExactSizes = 4;
constexpr int kStepsPerDoubling = 8;
// Pictures larger than this either way go to the large pages.
constexpr int kLargePicture = 1024;

/// Large pictures (the backgrounds' layers, drawn a third wider than the screen) each get a
/// texture of their own at their exact size, with a budget that follows the screen: four
/// screens' worth of pixels (a background's three layers and the next one's while they
/// cross-fade come to about five and a half), at least 32 MB.
PictureAtlas::Limits LargeLimits(Vec2 screen) {
  const double pixels = std::max(0.0, static_cast<double>(screen.x) * screen.y);
  return {4096, 0, std::max<size_t>(32u << 20, static_cast<size_t>(4 * pixels * 4))};
}

/// The size step at or above a pixel size: sizes up to 16 stay whole pixels.
int SizeStep(int pixels) {
  if (pixels <= 16) return pixels;
  const double step = std::ceil(std::log2(static_cast<double>(pixels)) * kStepsPerDoubling - 1e-6);
  return std::clamp(static_cast<int>(std::ceil(std::exp2(step / kStepsPerDoubling) - 1e-6)), pixels,
                    4096);
}

/// An SVG file rasterised at width x height pixels, a large one at `largeShare` of that (drawn
/// at its size all the same, filtered); at 0 x 0, at its natural size scaled by `lineScale`
/// (pictures are authored at 1080 lines). Null when it cannot be read.
SDL_Surface* ReadSvg(const std::string& file, int width, int height, float lineScale,
                     float largeShare) {
  int w = width, h = height;
  if (w == 0) {
    // The natural size comes from the file's first element; only a picture that does not say
    // it there is rasterised to learn it.
    std::optional<Vec2> natural = SvgFileSize(file);
    if (!natural) {
      if (SDL_RWops* rw = SDL_RWFromFile(file.c_str(), "rb")) {
        if (SDL_Surface* full = IMG_LoadSVG_RW(rw)) {
          natural = Vec2{static_cast<float>(full->w), static_cast<float>(full->h)};
          SDL_FreeSurface(full);
        }
        SDL_RWclose(rw);
      }
    }
    if (!natural) return nullptr;
    w = std::clamp(static_cast<int>(natural->x * lineScale), 1, 4096);
    h = std::clamp(static_cast<int>(natural->y * lineScale), 1, 4096);
  } else if (w > kLargePicture || h > kLargePicture) {
    w = std::max(1, static_cast<int>(std::ceil(w * largeShare)));
    h = std::max(1, static_cast<int>(std::ceil(h * largeShare)));
  }
  SDL_RWops* rw = SDL_RWFromFile(file.c_str(), "rb");
  if (!rw) return nullptr;
  SDL_Surface* surface = IMG_LoadSizedSVG_RW(rw, w, h);
  SDL_RWclose(rw);
  return surface;
}

}  // namespace

Graphics::Graphics(Display& d, std::filesystem::path root)
    : display(d), pictureRoot(std::move(root)) {
  SDL_RendererInfo info{};
  softwareRenderer =
      SDL_GetRendererInfo(display.Renderer(), &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
  copyEach = softwareRenderer;
  // Small pictures: 16 MB a page, made as they are needed. Large ones (see LargeLimits).
  atlas =
      std::make_unique<PictureAtlas>(display.Renderer(), PictureAtlas::Limits{2048, 4, 16u << 20});
  largeAtlas = std::make_unique<PictureAtlas>(display.Renderer(), LargeLimits(display.Size()));
  glyphs = std::make_unique<GlyphCache>(display.Renderer(), pictureRoot.parent_path() / "fonts",
                                        atlas.get());
  ui = std::make_unique<UiRenderer>(
      display.Renderer(), *glyphs,
      [this](const std::string& p, float w, float h) { return Picture(p, w, h); },
      [this](SDL_Texture* t) { counted(t); });
  ui->CopyPictures(copyEach);
  atlasScreen = display.Size();
}

uint64_t Graphics::UiDrawCalls() const {
  return ui->DrawCalls();
}

Graphics::~Graphics() {
  ui.reset();
  glyphs.reset();
  atlas.reset();
  largeAtlas.reset();
}

void Graphics::DrawBatchesAsGeometry(bool on) {
  copyEach = !on && softwareRenderer;
  ui->CopyPictures(copyEach);
}

void Graphics::resetPictures() {
  pictures.clear();
  atlas->Clear();  // the glyphs see it and are made again as they are asked for
  const Vec2 screen = display.Size();
  if (screen.x != atlasScreen.x || screen.y != atlasScreen.y) {
    largeAtlas = std::make_unique<PictureAtlas>(display.Renderer(), LargeLimits(screen));
    largeScale = 1;
  } else {
    largeAtlas->Clear();
  }
  atlasScreen = screen;
  white = {};
}

AtlasPicture Graphics::Picture(const std::string& path, float width, float height) {
  if (path.empty()) {
    // Made when first drawn, not before: a page is only made for what is drawn (and on the
    // software renderer a new page is cleared, 16 MB).
    if (!white) {
      // A white square with its gutter: filtering anywhere in it reads white.
      if (SDL_Surface* square =
              SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_ARGB8888)) {
        SDL_FillRect(square, nullptr, 0xFFFFFFFF);
        white = atlas->Add(square);
        SDL_FreeSurface(square);
      }
    }
    return white;
  }
  const bool svg = path.ends_with(".svg");
  // Drawn sizes are whole pixels; nothing is rasterised larger than a big texture may be (and
  // a size that is not a number is no size).
  const int w =
      svg && width > 0
          ? std::clamp(static_cast<int>(std::ceil(std::min(width, 4096.0f) - 0.01f)), 1, 4096)
          : 0;
  const int h =
      svg && height > 0
          ? std::clamp(static_cast<int>(std::ceil(std::min(height, 4096.0f) - 0.01f)), 1, 4096)
          : 0;
  int kw = w > 0 && h > 0 ? w : 0;
  int kh = w > 0 && h > 0 ? h : 0;
  // Looked up by the path the caller holds and the size: nothing is built for a picture
  // already made.
  std::vector<SizedPicture>& sizes = pictures[path];
  auto made = [&]() -> const SizedPicture* {
    for (const SizedPicture& t : sizes) {
      if (t.width == kw && t.height == kh) return &t;
    }
    return nullptr;
  };
  if (const SizedPicture* t = made()) return t->picture;
  // A size a few pixels in a thousand from one made (a rectangle's edges rounded either way)
  // takes that one.
  for (const SizedPicture& t : sizes) {
    if (kw > 0 && t.width > 0 && std::abs(t.width - kw) <= kw / 512 &&
        std::abs(t.height - kh) <= kh / 512) {
      return t.picture;
    }
  }
  if (kw > 0 && sizes.size() >= kExactSizes) {
    // A picture whose size keeps changing: one rasterisation per step, not one per frame.
    kw = SizeStep(kw);
    kh = SizeStep(kh);
    if (const SizedPicture* t = made()) return t->picture;
  }
  ++rasterised;
  const auto file = (pictureRoot / path).string();
  SDL_Surface* surface =
      svg ? ReadSvg(file, kw, kh, display.Size().y / 1080.0f, largeScale) : IMG_Load(file.c_str());
  AtlasPicture picture;
  if (surface) {
    PictureAtlas& into =
        surface->w > kLargePicture || surface->h > kLargePicture ? *largeAtlas : *atlas;
    picture = into.Add(surface);
    SDL_FreeSurface(surface);
    if (!picture && !into.Full())
      Log::Error("cannot keep the picture " + file + ": " + SDL_GetError());
  } else {
    Log::Error("cannot read the picture " + file + ": " + IMG_GetError());
  }
  // A picture left out of a full atlas is not remembered: it is made again once there is room.
  if (picture || !(atlas->Full() || largeAtlas->Full())) sizes.push_back({kw, kh, picture});
  return picture;
}

void Graphics::counted(SDL_Texture* texture) {
  ++stats.drawCalls;
  if (texture != lastDrawn) ++stats.textureSwitches;
  lastDrawn = texture;
}

void Graphics::Render(Runtime& runtime) {
  stats = {};
  lastDrawn = nullptr;
  SDL_Renderer* r = display.Renderer();
  const Vec2 screen = display.Size();
  // Between frames no picture is in use: the place to start the atlas again when the screen
  // changed size (every picture is drawn at other sizes) or it filled up.
  if (atlas->Full() || largeAtlas->Full() || screen.x != atlasScreen.x ||
      screen.y != atlasScreen.y) {
    // Large pictures that did not fit are made smaller from now on, so that they do next time.
    if (largeAtlas->Full() && screen.x == atlasScreen.x && screen.y == atlasScreen.y &&
        largeScale > 0.25f) {
      largeScale = std::max(0.25f, largeScale * 0.8f);
      Log::Info("large pictures are made at " + std::to_string(static_cast<int>(largeScale * 100)) +
                "% of their size to fit the picture memory");
    }
    resetPictures();
  }
  const Camera* camera = Camera::Main();
  const Color bg = camera ? camera->backgroundColor : Color{0, 0, 0, 1};
  SDL_SetRenderDrawColor(r, Byte(bg.r), Byte(bg.g), Byte(bg.b), 255);
  SDL_RenderClear(r);
  ui->Draw(runtime, screen, true);  // background canvases, through the camera, behind the world
  drawTileMaps(runtime, screen);
  drawSprites(runtime, screen);
  drawAnimations(runtime, screen);
  drawParticles(runtime, screen);
  flushBatch();
  ui->Draw(runtime, screen, false);  // the screen UI
  SdlScreenDrawer drawer(r, Picture(""), screen, [this](SDL_Texture* t) { counted(t); });
  runtime.DrawScreenHooks(drawer);
  display.Present();
}

namespace {

/// An SDL stream into a growing buffer, so that the picture is encoded whole in memory and
/// written to its file in one checked step.
struct MemoryStream {
  std::string bytes;
  size_t at = 0;

  static SDL_RWops* Open(MemoryStream& stream) {
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return nullptr;
    rw->hidden.unknown.data1 = &stream;
    rw->size = [](SDL_RWops* r) -> Sint64 { return static_cast<Sint64>(Of(r).bytes.size()); };
    rw->seek = [](SDL_RWops* r, Sint64 offset, int whence) -> Sint64 {
      MemoryStream& m = Of(r);
      const Sint64 base = whence == RW_SEEK_SET   ? 0
                          : whence == RW_SEEK_CUR ? static_cast<Sint64>(m.at)
                                                  : static_cast<Sint64>(m.bytes.size());
      if (base + offset < 0) return -1;
      m.at = static_cast<size_t>(base + offset);
      return static_cast<Sint64>(m.at);
    };
    rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    rw->write = [](SDL_RWops* r, const void* data, size_t size, size_t count) -> size_t {
      MemoryStream& m = Of(r);
      const size_t n = size * count;
      if (m.bytes.size() < m.at + n) m.bytes.resize(m.at + n);
      std::memcpy(m.bytes.data() + m.at, data, n);
      m.at += n;
      return count;
    };
    rw->close = [](SDL_RWops* r) -> int {
      SDL_FreeRW(r);
      return 0;
    };
    return rw;
  }
  static MemoryStream& Of(SDL_RWops* r) {
    return *static_cast<MemoryStream*>(r->hidden.unknown.data1);
  }
};

}  // namespace

bool Graphics::SaveScreenshot(const std::filesystem::path& file) {
  const Vec2 size = display.Size();
  const int w = static_cast<int>(size.x);
  const int h = static_cast<int>(size.y);
  SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  bool ok = shot && SDL_RenderReadPixels(display.Renderer(), nullptr, SDL_PIXELFORMAT_ARGB8888,
                                         shot->pixels, shot->pitch) == 0;
  MemoryStream png;
  SDL_RWops* out = ok ? MemoryStream::Open(png) : nullptr;
  ok = ok && out && IMG_SavePNG_RW(shot, out, 1) == 0;
  if (shot) SDL_FreeSurface(shot);
  if (!ok) {
    Log::Error("cannot save the screenshot " + file.string() + ": " + SDL_GetError());
    return false;
  }
  try {
    WriteWholeFile(file, png.bytes);
  } catch (const std::exception& e) {
    Log::Error(std::string("cannot save the screenshot: ") + e.what());
    return false;
  }
  return true;
}

}  // namespace miro