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
#include "platform/render/Animation.h"
#include "platform/render/Camera.h"
#include "platform/render/Particles.h"
#include "platform/render/Pictures.h"
#include "platform/render/ScreenDrawer.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TileMap.h"
#include "platform/store/AtomicFile.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/detail/GlyphCache.h"
#include "platform/ui/detail/UiRenderer.h"

namespace miro {
namespace {

// A tile's flip bits (TileMap::FlipsAt).
constexpr int kFlipDiagonal = 1;
constexpr int kFlipVertical = 2;
constexpr int kFlipHorizontal = 4;

Uint8 Byte(float v) {
  return static_cast<Uint8>(Clamp01(v) * 255.0f + 0.5f);
}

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

/// The size step at or above a pixel size: sizes up to 16 stay whole pixels.
int SizeStep(int pixels) {
  if (pixels <= 16) return pixels;
  const double step = std::ceil(std::log2(static_cast<double>(pixels)) * kStepsPerDoubling - 1e-6);
  return std::clamp(static_cast<int>(std::ceil(std::exp2(step / kStepsPerDoubling) - 1e-6)), pixels,
                    4096);
}

}  // namespace

std::unique_ptr<Display> Display::OpenWindow(const std::string& title, int width, int height) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError() +
                             "\n(no display? run with --headless to play without a window)");
  }
  // With no display SDL falls back to drivers that show nothing; say so instead of running blind.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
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
  if (!d->renderer) d->renderer = SDL_CreateRenderer(d->window, -1, SDL_RENDERER_ACCELERATED);
  if (!d->renderer) d->renderer = SDL_CreateRenderer(d->window, -1, SDL_RENDERER_SOFTWARE);
  if (!d->renderer) {
    throw std::runtime_error(std::string("cannot draw in the window: ") + SDL_GetError());
  }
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
  d->pixels = std::calloc(static_cast<size_t>(width) * static_cast<size_t>(height), 4);
  if (d->pixels) {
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

Display::~Display() {
  if (renderer) SDL_DestroyRenderer(renderer);
  if (surface) SDL_FreeSurface(surface);
  std::free(pixels);
  if (window) SDL_DestroyWindow(window);
}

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

void Display::Present() {
  if (window) SDL_RenderPresent(renderer);
}

Graphics::Graphics(Display& d, std::filesystem::path root)
    : display(d), pictureRoot(std::move(root)) {
  SDL_RendererInfo info{};
  softwareRenderer =
      SDL_GetRendererInfo(display.Renderer(), &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
  copyEach = softwareRenderer;
  // Small pictures: 16 MB a page. Large ones: 64 MB a page (less where the renderer's largest
  // texture is smaller), enough for a background's three layers drawn a third wider than the
  // screen at 2400 x 1080, in a column with room beside it.
  atlas =
      std::make_unique<PictureAtlas>(display.Renderer(), PictureAtlas::Limits{2048, 4, 16u << 20});
  largeAtlas =
      std::make_unique<PictureAtlas>(display.Renderer(), PictureAtlas::Limits{4096, 3, 64u << 20});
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
  largeAtlas->Clear();
  atlasScreen = display.Size();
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
  SDL_Surface* surface = nullptr;
  if (svg) {
    if (kw == 0) {
      // Authored at 1080 lines, scaled to ours. The natural size comes from the file's first
      // element; only a picture that does not say it there is rasterised to learn it.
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
      if (natural) {
        const float scale = display.Size().y / 1080.0f;
        const int nw = std::clamp(static_cast<int>(natural->x * scale), 1, 4096);
        const int nh = std::clamp(static_cast<int>(natural->y * scale), 1, 4096);
        if (SDL_RWops* rw = SDL_RWFromFile(file.c_str(), "rb")) {
          surface = IMG_LoadSizedSVG_RW(rw, nw, nh);
          SDL_RWclose(rw);
        }
      }
    } else if (SDL_RWops* rw = SDL_RWFromFile(file.c_str(), "rb")) {
      surface = IMG_LoadSizedSVG_RW(rw, kw, kh);
      SDL_RWclose(rw);
    }
  } else {
    surface = IMG_Load(file.c_str());
  }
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

void Graphics::drawPicture(const AtlasPicture& picture, const Camera& camera, Vec2 screen, Vec2 at,
                           Vec2 size, Vec2 pivot, float degrees, Color color, bool flipX,
                           SDL_BlendMode blend) {
  const float ppu = camera.PixelsPerUnit(screen);
  const float w = std::abs(size.x) * ppu;
  const float h = std::abs(size.y) * ppu;
  const Vec2 p = camera.WorldToScreen(at, screen);
  // Sizes and places from content may be anything: what is not a finite number draws nothing.
  if (!std::isfinite(w) || !std::isfinite(h) || !std::isfinite(p.x) || !std::isfinite(p.y) ||
      !std::isfinite(degrees))
    return;
  const SDL_FRect rect{p.x - pivot.x * w, p.y - (1 - pivot.y) * h, w, h};
  if (rect.x > screen.x || rect.y > screen.y || rect.x + rect.w < 0 || rect.y + rect.h < 0) {
    // Off screen, unless rotation swings it back in; a margin of its size covers that.
    if (degrees == 0 || rect.x > screen.x + w + h || rect.x + rect.w < -(w + h)) return;
  }
  // A quad of the batch: corners about the pivot, turned clockwise on the screen.
  if (picture.texture != batchTexture || blend != batchBlend) {
    flushBatch();
    batchTexture = picture.texture;
    batchBlend = blend;
  }
  const float radians = -degrees * 3.14159265358979f / 180.0f;
  const float cs = degrees == 0 ? 1.0f : std::cos(radians);
  const float sn = degrees == 0 ? 0.0f : std::sin(radians);
  const float x0 = -pivot.x * w, y0 = -(1 - pivot.y) * h;
  const SDL_FPoint corners[4] = {{x0, y0}, {x0 + w, y0}, {x0 + w, y0 + h}, {x0, y0 + h}};
  const bool flip = flipX != (size.x < 0);
  // The picture's own pixels in its page.
  const SDL_Rect& s = picture.source;
  const float tw = static_cast<float>(std::max(1, picture.textureWidth));
  const float th = static_cast<float>(std::max(1, picture.textureHeight));
  const float left = s.x / tw, right = (s.x + s.w) / tw, v0 = s.y / th, v1 = (s.y + s.h) / th;
  const float u0 = flip ? right : left, u1 = flip ? left : right;
  const SDL_FPoint uv[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
  const SDL_Color c{Byte(color.r), Byte(color.g), Byte(color.b), Byte(color.a)};
  if (copyEach) {
    batchQuads.push_back({s,
                          rect,
                          {pivot.x * w, (1 - pivot.y) * h},
                          -degrees,
                          flip ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE,
                          c});
    return;
  }
  const int base = static_cast<int>(batchVertices.size());
  for (int i = 0; i < 4; ++i) {
    const SDL_FPoint k = corners[i];
    batchVertices.push_back({{p.x + k.x * cs - k.y * sn, p.y + k.x * sn + k.y * cs}, c, uv[i]});
  }
  for (int i : {0, 1, 2, 0, 2, 3}) batchIndices.push_back(base + i);
}

void Graphics::drawSprites(Runtime& runtime, Vec2 screen) {
  const Camera* camera = Camera::Main();
  if (!camera) return;
  auto sprites = runtime.FindComponents<SpriteRenderer>();
  // By layer and order; among equals, sprites of one picture together, so that they are drawn
  // in one call.
  std::stable_sort(sprites.begin(), sprites.end(), [](SpriteRenderer* a, SpriteRenderer* b) {
    const int la = a->GetObject().Layer();
    const int lb = b->GetObject().Layer();
    if (la != lb) return la < lb;
    return a->order != b->order ? a->order < b->order : a->sprite < b->sprite;
  });
  for (SpriteRenderer* s : sprites) {
    if (!s->Enabled() || s->sprite.empty()) continue;
    const Object& o = s->GetObject();
    const Vec2 scale = o.WorldScale();
    Vec2 size = s->size;
    AtlasPicture picture;
    if (size.x <= 0 || size.y <= 0) {
      picture = Picture(s->sprite);
      size = {picture.source.w / 100.0f, picture.source.h / 100.0f};
    } else {
      const float ppu = camera->PixelsPerUnit(screen);
      picture =
          Picture(s->sprite, size.x * std::abs(scale.x) * ppu, size.y * std::abs(scale.y) * ppu);
    }
    if (!picture) continue;
    drawPicture(picture, *camera, screen, o.Position().xy(), {size.x * scale.x, size.y * scale.y},
                s->pivot, o.WorldRotation(), s->color, s->flipX);
  }
}

void Graphics::drawAnimations(Runtime& runtime, Vec2 screen) {
  const Camera* camera = Camera::Main();
  if (!camera) return;
  for (AnimationDrawManager* manager : runtime.FindComponents<AnimationDrawManager>()) {
    for (AnimationRoot* root : manager->Roots()) {
      if (!root->Enabled() || !root->GetObject().ActiveInHierarchy() || !root->pack) continue;
      const AnimationPack& pack = *root->pack.Get();
      std::vector<size_t> order(pack.parts.size());
      for (size_t i = 0; i < order.size(); ++i) order[i] = i;
      std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return pack.parts[a].order < pack.parts[b].order;
      });
      const Object& o = root->GetObject();
      const Vec2 scale = o.WorldScale();
      const float mirror = root->flipX ? -1.0f : 1.0f;
      for (size_t i : order) {
        const PartPose pose = root->Pose(i);
        const AnimationPack::Part& part = pack.parts[i];
        if (!pose.visible || part.sprite.empty()) continue;
        // Rasterised at the part's size; squash and stretch scale that picture.
        const float ppu = camera->PixelsPerUnit(screen);
        const AtlasPicture picture = Picture(part.sprite, part.size.x * std::abs(scale.x) * ppu,
                                             part.size.y * std::abs(scale.y) * ppu);
        if (!picture) continue;
        const Vec2 at = o.TransformPoint({pose.position.x * mirror, pose.position.y});
        drawPicture(
            picture, *camera, screen, at,
            {part.size.x * pose.scale.x * scale.x * mirror, part.size.y * pose.scale.y * scale.y},
            part.pivot, o.WorldRotation() + pose.rotation * mirror, {1, 1, 1, 1}, false);
      }
    }
  }
}

void Graphics::drawParticles(Runtime& runtime, Vec2 screen) {
  const Camera* camera = Camera::Main();
  if (!camera) return;
  for (ParticleEffect* effect : runtime.FindComponents<ParticleEffect>()) {
    const ParticleDescription* d = effect->effect.Get();
    if (!d || d->picture.empty() || !effect->Enabled()) continue;
    const float largest = std::max(d->size.x, d->size.y) * camera->PixelsPerUnit(screen);
    const AtlasPicture picture = Picture(d->picture, largest, largest);
    if (!picture) continue;
    const SDL_BlendMode blend = d->blend == "add" ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
    for (const ParticleEffect::Particle& p : effect->Particles()) {
      const float size = effect->SizeOf(p);
      drawPicture(picture, *camera, screen, p.position, {size, size}, {0.5f, 0.5f}, p.rotation,
                  effect->ColorOf(p), false, blend);
    }
  }
}

void Graphics::drawTileMaps(Runtime& runtime, Vec2 screen) {
  Camera* camera = Camera::Main();
  if (!camera) return;
  auto maps = runtime.FindComponents<TileMap>();
  std::stable_sort(maps.begin(), maps.end(), [](TileMap* a, TileMap* b) {
    const int la = a->GetObject().Layer();
    const int lb = b->GetObject().Layer();
    return la != lb ? la < lb : a->order < b->order;
  });
  const Vec2 half = camera->HalfExtents(screen);
  const Vec2 eye = camera->GetObject().Position().xy();
  const double now = runtime.GameTime();
  for (TileMap* map : maps) {
    if (!map->Enabled() || map->width <= 0) continue;
    const Vec2 corner = map->GetObject().TransformPoint({map->left, map->top});
    // A cell is one unit times the object's scale (a tile object larger than its tile).
    const Vec2 scale = map->GetObject().WorldScale();
    const float cw = std::abs(scale.x) > 1e-6f ? std::abs(scale.x) : 1.0f;
    const float ch = std::abs(scale.y) > 1e-6f ? std::abs(scale.y) : 1.0f;
    // Only the columns and rows in view are drawn.
    const int c0 = std::max(0, static_cast<int>(std::floor((eye.x - half.x - corner.x) / cw)));
    const int c1 =
        std::min(map->width, static_cast<int>(std::ceil((eye.x + half.x - corner.x) / cw)) + 1);
    const int r0 = std::max(0, static_cast<int>(std::floor((corner.y - (eye.y + half.y)) / ch)));
    const int r1 =
        std::min(map->height, static_cast<int>(std::ceil((corner.y - (eye.y - half.y)) / ch)) + 1);
    const Uint8 alpha = Byte(map->opacity);
    // The layer's tiles go into the batch of their page, with whatever was drawn before from it.
    const TileSheet* lastSheet = nullptr;
    AtlasPicture picture;
    for (int r = r0; r < r1; ++r) {
      for (int c = c0; c < c1; ++c) {
        const int gid = map->At(c, r);
        if (gid == 0) continue;
        const TileSheet* sheet = map->SheetOf(gid);
        if (!sheet || sheet->columns <= 0) continue;
        if (sheet != lastSheet) {  // neighbouring tiles mostly share a sheet: one lookup for them
          picture = Picture(sheet->image);
          lastSheet = sheet;
        }
        if (!picture) continue;
        SDL_Texture* texture = picture.texture;
        if (texture != batchTexture || batchBlend != SDL_BLENDMODE_BLEND) {
          flushBatch();
          batchTexture = texture;
        }
        // The tile's pixels in the sheet (an animated tile's frame now), and the sheet's in its
        // page.
        const int id = sheet->TileAt(gid - sheet->firstgid, now);
        const int sx = picture.source.x + sheet->margin +
                       (id % sheet->columns) * (sheet->tileWidth + sheet->spacing);
        const int sy = picture.source.y + sheet->margin +
                       (id / sheet->columns) * (sheet->tileHeight + sheet->spacing);
        // Edges rounded to whole pixels, so neighbouring tiles meet without seams.
        const float fc = static_cast<float>(c), fr = static_cast<float>(r);
        const Vec2 a = camera->WorldToScreen({corner.x + fc * cw, corner.y - fr * ch}, screen);
        const Vec2 b =
            camera->WorldToScreen({corner.x + (fc + 1) * cw, corner.y - (fr + 1) * ch}, screen);
        const float x0 = std::round(a.x), y0 = std::round(a.y), x1 = std::round(b.x),
                    y1 = std::round(b.y);
        const int flips = map->FlipsAt(c, r) & 7;
        const SDL_Color color{255, 255, 255, alpha};
        if (copyEach || (flips & kFlipDiagonal)) {
          // Tiled's flips as SDL's: a mirror of the picture, then a turn (clockwise, about the
          // cell's centre). The diagonal flip is a quarter turn of a mirrored tile; a tile
          // flipped so is copied on its own everywhere (SDL's software renderer takes a quad of
          // a batch for a plain rectangle, and would show it unturned).
          static constexpr std::pair<double, SDL_RendererFlip> kTurns[8] = {
              {0, SDL_FLIP_NONE},        // none
              {90, SDL_FLIP_VERTICAL},   // diagonal
              {0, SDL_FLIP_VERTICAL},    // vertical
              {270, SDL_FLIP_NONE},      // vertical + diagonal
              {0, SDL_FLIP_HORIZONTAL},  // horizontal
              {90, SDL_FLIP_NONE},       // horizontal + diagonal
              {180, SDL_FLIP_NONE},      // horizontal + vertical
              {270, SDL_FLIP_VERTICAL},  // all three
          };
          const SDL_FRect dst{x0, y0, x1 - x0, y1 - y0};
          const BatchQuad quad{{sx, sy, sheet->tileWidth, sheet->tileHeight},
                               dst,
                               {dst.w / 2, dst.h / 2},
                               kTurns[flips].first,
                               kTurns[flips].second,
                               color};
          if (copyEach) {
            batchQuads.push_back(quad);
          } else {
            flushBatch();
            SDL_SetTextureColorMod(texture, 255, 255, 255);
            SDL_SetTextureAlphaMod(texture, alpha);
            counted(texture);
            SDL_RenderCopyExF(display.Renderer(), texture, &quad.src, &quad.dst, quad.degrees,
                              &quad.center, quad.flip);
          }
          continue;
        }
        // Where each corner of the cell takes its texel from, mirrored across and up and down.
        const float tw = static_cast<float>(std::max(1, picture.textureWidth));
        const float th = static_cast<float>(std::max(1, picture.textureHeight));
        auto uv = [&](float x, float y) {
          if (flips & kFlipVertical) y = 1 - y;
          if (flips & kFlipHorizontal) x = 1 - x;
          return SDL_FPoint{(sx + x * sheet->tileWidth) / tw, (sy + y * sheet->tileHeight) / th};
        };
        const int base = static_cast<int>(batchVertices.size());
        batchVertices.push_back({{x0, y0}, color, uv(0, 0)});
        batchVertices.push_back({{x1, y0}, color, uv(1, 0)});
        batchVertices.push_back({{x1, y1}, color, uv(1, 1)});
        batchVertices.push_back({{x0, y1}, color, uv(0, 1)});
        for (int k : {0, 1, 2, 0, 2, 3}) batchIndices.push_back(base + k);
      }
    }
    // The batch goes on: the next layer's tiles (and the sprites after them) are mostly of the
    // same page.
  }
}

void Graphics::flushBatch() {
  if (batchTexture && (!batchVertices.empty() || !batchQuads.empty())) {
    if (batchBlend != SDL_BLENDMODE_BLEND) SDL_SetTextureBlendMode(batchTexture, batchBlend);
    if (copyEach) {
      // SDL's software renderer draws triangles unfiltered: there the batch's pictures are
      // copied one by one, filtered, the way they look on every other renderer; each copy is a
      // call.
      for (const BatchQuad& q : batchQuads) {
        counted(batchTexture);
        SDL_SetTextureColorMod(batchTexture, q.color.r, q.color.g, q.color.b);
        SDL_SetTextureAlphaMod(batchTexture, q.color.a);
        SDL_RenderCopyExF(display.Renderer(), batchTexture, q.src.w > 0 ? &q.src : nullptr, &q.dst,
                          q.degrees, &q.center, q.flip);
      }
    } else {
      counted(batchTexture);
      // The vertices carry the colour; the picture's own modulation stays neutral.
      SDL_SetTextureColorMod(batchTexture, 255, 255, 255);
      SDL_SetTextureAlphaMod(batchTexture, 255);
      SDL_RenderGeometry(display.Renderer(), batchTexture, batchVertices.data(),
                         static_cast<int>(batchVertices.size()), batchIndices.data(),
                         static_cast<int>(batchIndices.size()));
    }
    if (batchBlend != SDL_BLENDMODE_BLEND)
      SDL_SetTextureBlendMode(batchTexture, SDL_BLENDMODE_BLEND);
  }
  batchVertices.clear();
  batchIndices.clear();
  batchQuads.clear();
  batchTexture = nullptr;
  batchBlend = SDL_BLENDMODE_BLEND;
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
  if (atlas->Full() || largeAtlas->Full() || screen.x != atlasScreen.x || screen.y != atlasScreen.y)
    resetPictures();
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
