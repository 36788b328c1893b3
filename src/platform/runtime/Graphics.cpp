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

// Large pictures not drawn in this many frames are freed (another screen's background).
constexpr uint64_t kKeepLargeFrames = 120;
// Large pictures are never made smaller than this share of their drawn size.
constexpr float kLeastLargeScale = 0.25f;

/// Large pictures each get a texture of their own at their exact size; Graphics keeps them and
/// the small pictures' pages together within the budget.
PictureAtlas::Limits LargeLimits(Vec2 screen) {
  return {4096, 0, Graphics::PictureBudget(screen)};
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

size_t Graphics::PictureBudget(Vec2 screen) {
  // A background is three layers of a panel 200 pixels wider and taller than the screen: about
  // 2.8 screens at 2532x1170, 3.9 at 1334x750; two of them cross-fade at a stage change (75 MB
  // at 2778x1284, the largest phone held sideways), beside the small pictures' page or two.
  // Upright, the panels are four screens wide (the run waits for the phone to turn) and are
  // made smaller while two cross-fade. Screens larger than phones' (desktop monitors) get six
  // screens' worth.
  const double pixels = std::max(0.0, static_cast<double>(screen.x) * screen.y);
  return std::max<size_t>(96u << 20, static_cast<size_t>(6 * pixels * 4));
}

size_t Graphics::largeRoom() const {
  const size_t used = atlas->Bytes() + largeAtlas->Bytes();
  const size_t budget = largeAtlas->OwnBudget();
  return std::min(largeAtlas->OwnRoom(), used < budget ? budget - used : 0);
}

void Graphics::resetPictures() {
  pictures.clear();
  large.clear();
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

AtlasPicture Graphics::handOut(SizedPicture& sized) {
  if (sized.large && sized.drawnIn != drawFrame) {
    sized.drawnIn = drawFrame;
    largeWanted += sized.wholeBytes;
  }
  return sized.picture;
}

void Graphics::freeLarge(uint64_t before) {
  for (size_t i = 0; i < large.size();) {
    const auto found = pictures.find(large[i].path);
    if (found != pictures.end()) {
      std::vector<SizedPicture>& sizes = found->second;
      const auto at = std::find_if(sizes.begin(), sizes.end(), [&](const SizedPicture& p) {
        return p.large && p.width == large[i].width && p.height == large[i].height;
      });
      if (at != sizes.end() && at->drawnIn >= before) {
        ++i;
        continue;
      }
      // The path's entry stays, if empty: Picture may hold it while it makes room.
      if (at != sizes.end()) {
        largeAtlas->Remove(at->picture);
        sizes.erase(at);
      }
    }
    large.erase(large.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

void Graphics::planLarge() {
  if (drawFrame > kKeepLargeFrames && !large.empty()) freeLarge(drawFrame - kKeepLargeFrames);
  // Over the budget: a large picture did not fit beside the others of its frame, or the small
  // pictures took a new page since.
  const size_t budget = largeAtlas->OwnBudget();
  if (largeShort || (!large.empty() && atlas->Bytes() + largeAtlas->Bytes() > budget)) {
    // Last frame's large pictures at a share that fits what the small ones leave, with a little
    // to spare.
    const size_t left = budget > atlas->Bytes() ? budget - atlas->Bytes() : 0;
    const double fits =
        0.95 * static_cast<double>(left) / static_cast<double>(std::max<size_t>(largeWanted, 1));
    const float scale =
        std::clamp(static_cast<float>(std::sqrt(std::min(fits, 1.0))), kLeastLargeScale, 1.0f);
    // (At the least share already, they stay as they are: made again they would not fit better.)
    if (scale != largeScale) {
      largeScale = scale;
      Log::Info("large pictures are made at " + std::to_string(static_cast<int>(largeScale * 100)) +
                "% of their size to fit the picture memory");
      freeLarge(drawFrame + 1);  // every one: they are made again at the new share
    }
  }
  largeShort = false;
  largeWanted = 0;
}

AtlasPicture Graphics::addLarge(SDL_Surface*& surface, const std::string& file, int width,
                                int height) {
  const auto bytes = [](const SDL_Surface* s) {
    return static_cast<size_t>(s->w) * static_cast<size_t>(s->h) * 4;
  };
  // Room first from the large pictures this frame has not drawn.
  if (largeRoom() < bytes(surface)) freeLarge(drawFrame);
  if (largeRoom() >= bytes(surface)) return largeAtlas->Add(surface);
  // It does not fit beside the others of this frame: drawn all the same, made smaller to fit
  // what is left where it can be (past the budget for this frame where even the least share does
  // not fit); the next frame makes them all at a share that fits.
  largeShort = true;
  if (width > 0 && file.ends_with(".svg")) {
    const double share =
        std::sqrt(static_cast<double>(largeRoom()) / static_cast<double>(bytes(surface)));
    const float scale = std::max(kLeastLargeScale, static_cast<float>(largeScale * share * 0.98));
    if (SDL_Surface* smaller =
            ReadSvg(file, width, height, display.Size().y / 1080.0f, std::min(scale, largeScale))) {
      SDL_FreeSurface(surface);
      surface = smaller;
    }
  }
  return largeAtlas->Add(surface, largeRoom() < bytes(surface));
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
  auto made = [&]() -> SizedPicture* {
    for (SizedPicture& t : sizes) {
      if (t.width == kw && t.height == kh) return &t;
    }
    return nullptr;
  };
  if (SizedPicture* t = made()) return handOut(*t);
  // A size a few pixels in a thousand from one made (a rectangle's edges rounded either way)
  // takes that one.
  for (SizedPicture& t : sizes) {
    if (kw > 0 && t.width > 0 && std::abs(t.width - kw) <= kw / 512 &&
        std::abs(t.height - kh) <= kh / 512) {
      return handOut(t);
    }
  }
  if (kw > 0 && sizes.size() >= kExactSizes) {
    // A picture whose size keeps changing: one rasterisation per step, not one per frame.
    kw = SizeStep(kw);
    kh = SizeStep(kh);
    if (SizedPicture* t = made()) return handOut(*t);
  }
  ++rasterised;
  const auto file = (pictureRoot / path).string();
  SDL_Surface* surface =
      svg ? ReadSvg(file, kw, kh, display.Size().y / 1080.0f, largeScale) : IMG_Load(file.c_str());
  SizedPicture sized{kw, kh, {}};
  if (surface) {
    sized.large = surface->w > kLargePicture || surface->h > kLargePicture;
    if (sized.large) {
      sized.wholeBytes = kw > 0 ? static_cast<size_t>(kw) * static_cast<size_t>(kh) * 4
                                : static_cast<size_t>(surface->w) * surface->h * 4;
      sized.picture = addLarge(surface, file, kw, kh);
    } else {
      sized.picture = atlas->Add(surface);
    }
    SDL_FreeSurface(surface);
    if (!sized.picture && !atlas->Full())
      Log::Error("cannot keep the picture " + file + ": " + SDL_GetError());
  } else {
    Log::Error("cannot read the picture " + file + ": " + IMG_GetError());
  }
  if (!sized.picture) ++stats.picturesLeftOut;
  // A picture left out of a full atlas is not remembered: it is made again once there is room.
  if (!sized.picture && atlas->Full()) return {};
  if (sized.large && sized.picture) large.push_back({path, kw, kh});
  sizes.push_back(sized);
  return handOut(sizes.back());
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
  // changed size (every picture is drawn at other sizes) or it filled up, and to make room
  // among the large pictures.
  ++drawFrame;
  if (atlas->Full() || largeAtlas->Full() || screen.x != atlasScreen.x ||
      screen.y != atlasScreen.y) {
    resetPictures();
    largeShort = false;
    largeWanted = 0;
  } else {
    planLarge();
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