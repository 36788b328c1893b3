/*
 * Draws a frame with SDL, into a window or a memory surface, and saves it as a PNG. Render clears
 * the target and then draws back to front: background canvases, tile maps, sprites, animations,
 * particles, screen UI and the screen hooks. Texture loads pictures on demand and keeps them by
 * path and size. World pictures collect in one shared batch of a single texture and blend mode; a
 * change of either calls flushBatch, and the batch must be empty before code that draws straight
 * to the renderer. Graphics holds textures of the display's renderer, so it must be destroyed
 * before the Display.
 */
#include "platform/render/Graphics.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>

#include "platform/render/Animation.h"
#include "platform/render/Camera.h"
#include "platform/render/Particles.h"
#include "platform/render/Pictures.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/GlyphCache.h"
#include "platform/ui/UiRenderer.h"
#include "platform/core/Log.h"
#include "platform/store/AtomicFile.h"
#include "platform/render/ScreenDrawer.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TileMap.h"

namespace miro {
namespace {

// A tile's flip bits (TileMap::FlipsAt).
constexpr int kFlipDiagonal = 1;
constexpr int kFlipVertical = 2;
constexpr int kFlipHorizontal = 4;

Uint8 Byte(float v) { return static_cast<Uint8>(Clamp01(v) * 255.0f + 0.5f); }

class SdlScreenDrawer final : public ScreenDrawer {
 public:
  SdlScreenDrawer(SDL_Renderer* r, SDL_Texture* w, Vec2 s, std::function<void(SDL_Texture*)> c)
      : renderer(r), white(w), size(s), count(std::move(c)) {}
  void FillRect(float x, float y, float width, float height, Color c) override {
    // The texture is one white pixel, so its modulation is the colour that appears. It is shared,
    // so each fill sets colour and alpha anew.
    SDL_SetTextureColorMod(white, Byte(c.r), Byte(c.g), Byte(c.b));
    SDL_SetTextureAlphaMod(white, Byte(c.a));
    const SDL_FRect rect{x, y, width, height};
    count(white);
    SDL_RenderCopyF(renderer, white, nullptr, &rect);
  }
  Vec2 ScreenSize() const override { return size; }

 private:
  SDL_Renderer* renderer;
  SDL_Texture* white;
  Vec2 size;
  std::function<void(SDL_Texture*)> count;
};

}  // namespace

std::unique_ptr<Display> Display::OpenWindow(const std::string& title, int width, int height) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError() +
                             "\n(no display? run with --headless to play without a window)");
  }
  // With no display SDL falls back to drivers that show nothing; say so instead of running blind.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  // A driver named in SDL_VIDEODRIVER is accepted even if it shows nothing; the same driver
  // reached by SDL's own choice is an error.
  if ((driver == "offscreen" || driver == "dummy") && !(asked && driver == asked)) {
    throw std::runtime_error("cannot open a window: no display was found (is DISPLAY or "
                             "WAYLAND_DISPLAY set?)\n(run with --headless to play without a "
                             "window, or under xvfb-run to get a virtual display)");
  }
  // Owned from here on, so that a throw below frees what has been made so far through the
  // destructor.
  std::unique_ptr<Display> d(new Display());
  d->window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               width, height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!d->window) {
    throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError() +
                             "\n(run with --headless to play without a window)");
  }
  // Frames shown at the display's refresh where there is an accelerated renderer to wait for it.
  d->renderer = SDL_CreateRenderer(d->window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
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
    throw std::runtime_error("cannot make a frame of " + std::to_string(width) + "x" + std::to_string(height) +
                             " pixels (1 to 16384 each way)");
  }
  // Four bytes a pixel, counted in size_t. At the largest size, 16384 x 16384, that is 1 GiB, and
  // the row length of 65536 bytes still fits an int.
  d->pixels = std::calloc(static_cast<size_t>(width) * static_cast<size_t>(height), 4);
  if (d->pixels) {
    // The surface borrows this memory and does not free it; the destructor does. A failed
    // allocation leaves the surface null and ends in the throw below.
    d->surface = SDL_CreateRGBSurfaceWithFormatFrom(d->pixels, width, height, 32, width * 4, SDL_PIXELFORMAT_ARGB8888);
  }
  if (!d->surface) throw std::runtime_error(std::string("cannot make the frame: ") + SDL_GetError());
  d->renderer = SDL_CreateSoftwareRenderer(d->surface);
  if (!d->renderer) {
    throw std::runtime_error(std::string("cannot make the software renderer: ") + SDL_GetError());
  }
  SDL_SetRenderDrawBlendMode(d->renderer, SDL_BLENDMODE_BLEND);
  return d;
}

Display::~Display() {
  // The order matters: the software renderer draws into the surface, the surface lies in pixels,
  // and a window's renderer goes before its window. The checks are for a Display that was only
  // partly made; free accepts null by itself.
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
  SDL_Surface* pixel = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_FillRect(pixel, nullptr, 0xFFFFFFFF);
  white = SDL_CreateTextureFromSurface(display.Renderer(), pixel);
  SDL_FreeSurface(pixel);
  SDL_SetTextureBlendMode(white, SDL_BLENDMODE_BLEND);
  SDL_RendererInfo info{};
  softwareRenderer = SDL_GetRendererInfo(display.Renderer(), &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
  // Chooses the batch's form: with copyEach, drawPicture and drawTileMaps fill batchQuads,
  // otherwise batchVertices and batchIndices.
  copyEach = softwareRenderer;
  glyphs = std::make_unique<GlyphCache>(display.Renderer(), pictureRoot.parent_path() / "fonts");
  // The UI takes its pictures from the same cache and borrows the glyph cache and the white
  // texture, so the destructor lets it go before them.
  ui = std::make_unique<UiRenderer>(display.Renderer(), *glyphs, [this](const std::string& p, float w, float h) { return Texture(p, w, h); },
                                    white);
}

uint64_t Graphics::UiDrawCalls() const { return ui->DrawCalls(); }

Graphics::~Graphics() {
  ui.reset();
  glyphs.reset();
  for (auto& [_, sizes] : textures) {
    for (const SizedTexture& t : sizes) {
      if (t.texture) SDL_DestroyTexture(t.texture);
    }
  }
  if (white) SDL_DestroyTexture(white);
}

// Returns the picture for a drawn size, loading it on first use. The size matters just for SVG
// files, which are rasterised per whole-pixel size; other pictures have one entry with the key 0 x
// 0. The cache keeps ownership, and null means the picture could not be read.
SDL_Texture* Graphics::Texture(const std::string& path, float width, float height) {
  const bool svg = path.ends_with(".svg");
  // Drawn sizes are whole pixels; nothing is rasterised larger than a big texture may be.
  const int w = svg && width > 0 ? std::clamp(static_cast<int>(std::ceil(width - 0.01f)), 1, 4096) : 0;
  // The 0.01 absorbs float noise: 64.005 stays 64 pixels, while 64.02 becomes 65.
  const int h = svg && height > 0 ? std::clamp(static_cast<int>(std::ceil(height - 0.01f)), 1, 4096) : 0;
  const int kw = w > 0 && h > 0 ? w : 0;
  const int kh = w > 0 && h > 0 ? h : 0;
  // Looked up by the path the caller holds and the size: nothing is built for a picture
  // already made.
  auto found = textures.find(path);
  if (found != textures.end()) {
    for (const SizedTexture& t : found->second) {
      if (t.width == kw && t.height == kh) return t.texture;
    }
  }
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
        // On a display 540 lines high the scale is 0.5, so a 300 x 150 picture is rasterised at
        // 150 x 75. The clamp keeps a tiny picture at one pixel at least.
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
  SDL_Texture* texture = nullptr;
  if (surface) {
    texture = SDL_CreateTextureFromSurface(display.Renderer(), surface);
    SDL_FreeSurface(surface);
  }
  if (!texture) Log::Error("cannot read the picture " + file + ": " + IMG_GetError());
  if (texture) {
    // flushBatch relies on the texture resting in this mode: it changes it for an additive batch
    // and puts it back.
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
  }
  // A failed load is stored as null as well, so in later frames the file is not read, nor the
  // error logged, again for that size.
  textures[path].push_back({kw, kh, texture});
  return texture;
}

void Graphics::drawPicture(SDL_Texture* texture, const Camera& camera, Vec2 screen, Vec2 at,
                           Vec2 size, Vec2 pivot, float degrees, Color color, bool flipX,
                           SDL_BlendMode blend) {
  const float ppu = camera.PixelsPerUnit(screen);
  const float w = std::abs(size.x) * ppu;
  const float h = std::abs(size.y) * ppu;
  const Vec2 p = camera.WorldToScreen(at, screen);
  // The pivot counts from the bottom left, screen y from the top, hence 1 - pivot.y. A 100 x 50
  // picture with pivot (0.5, 0) at (400, 300) gets a rectangle starting at (350, 250).
  const SDL_FRect rect{p.x - pivot.x * w, p.y - (1 - pivot.y) * h, w, h};
  if (rect.x > screen.x || rect.y > screen.y || rect.x + rect.w < 0 || rect.y + rect.h < 0) {
    // Off screen, unless rotation swings it back in; a margin of its size covers that.
    if (degrees == 0 || rect.x > screen.x + w + h || rect.x + rect.w < -(w + h)) return;
  }
  // A quad of the batch: corners about the pivot, turned clockwise on the screen.
  if (texture != batchTexture || blend != batchBlend) {
    // flushBatch also clears batchTexture and batchBlend, so both are set after it.
    flushBatch();
    batchTexture = texture;
    batchBlend = blend;
  }
  // With y running down, a positive angle in the formula below turns clockwise on the screen, so
  // the angle is negated: at 90 degrees the direction right, (1, 0), becomes (0, -1), which is up.
  const float radians = -degrees * 3.14159265358979f / 180.0f;
  const float cs = degrees == 0 ? 1.0f : std::cos(radians);
  const float sn = degrees == 0 ? 0.0f : std::sin(radians);
  const float left = -pivot.x * w, top = -(1 - pivot.y) * h;
  const SDL_FPoint corners[4] = {{left, top}, {left + w, top}, {left + w, top + h}, {left, top + h}};
  // Two mirrors cancel out. The mirror swaps texture coordinates inside the same rectangle, so the
  // pivot point does not move.
  const bool flip = flipX != (size.x < 0);
  const float u0 = flip ? 1.0f : 0.0f, u1 = flip ? 0.0f : 1.0f;
  const SDL_FPoint uv[4] = {{u0, 0}, {u1, 0}, {u1, 1}, {u0, 1}};
  const SDL_Color c{Byte(color.r), Byte(color.g), Byte(color.b), Byte(color.a)};
  if (copyEach) {
    // The empty source rectangle stands for the whole picture in flushBatch. The centre is
    // measured from the rectangle's corner, and SDL turns clockwise, so the degrees are negated
    // here too.
    batchQuads.push_back({{0, 0, 0, 0}, rect, {pivot.x * w, (1 - pivot.y) * h}, -degrees,
                          flip ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE, c});
    return;
  }
  const int base = static_cast<int>(batchVertices.size());
  for (int i = 0; i < 4; ++i) {
    const SDL_FPoint k = corners[i];
    batchVertices.push_back({{p.x + k.x * cs - k.y * sn, p.y + k.x * sn + k.y * cs}, c, uv[i]});
  }
  // Two triangles share the corners 0 and 2. A second quad starts at base 4 and adds 4, 5, 6, 4,
  // 6, 7.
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
    SDL_Texture* texture = nullptr;
    // Without a size of its own the sprite takes its picture's, 100 pixels to the world unit: 250
    // x 50 pixels become 2.5 x 0.5 units. A missing texture leaves 0 and is skipped below.
    if (size.x <= 0 || size.y <= 0) {
      texture = Texture(s->sprite);
      int tw = 0;
      int th = 0;
      if (texture) SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
      size = {tw / 100.0f, th / 100.0f};
    } else {
      const float ppu = camera->PixelsPerUnit(screen);
      texture = Texture(s->sprite, size.x * std::abs(scale.x) * ppu, size.y * std::abs(scale.y) * ppu);
    }
    if (!texture) continue;
    drawPicture(texture, *camera, screen, o.Position().xy(), {size.x * scale.x, size.y * scale.y},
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
      // Sorts indices, as the pack is read-only here and Pose needs a part's place in it. Parts of
      // equal order keep the pack's sequence.
      std::vector<size_t> order(pack.parts.size());
      for (size_t i = 0; i < order.size(); ++i) order[i] = i;
      std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return pack.parts[a].order < pack.parts[b].order;
      });
      const Object& o = root->GetObject();
      const Vec2 scale = o.WorldScale();
      // A flipped root is mirrored as a whole: a part's offset in x, its width and the sense of
      // its rotation change sign, so a part 2 units to the right turned by 30 degrees ends up 2
      // units to the left turned by -30.
      const float mirror = root->flipX ? -1.0f : 1.0f;
      for (size_t i : order) {
        const PartPose pose = root->Pose(i);
        const AnimationPack::Part& part = pack.parts[i];
        if (!pose.visible || part.sprite.empty()) continue;
        // Rasterised at the part's size; squash and stretch scale that picture.
        const float ppu = camera->PixelsPerUnit(screen);
        // pose.scale is left out of the requested size: it can change from frame to frame, and for
        // an SVG each new pixel size would add a texture to the cache.
        SDL_Texture* texture = Texture(part.sprite, part.size.x * std::abs(scale.x) * ppu,
                                       part.size.y * std::abs(scale.y) * ppu);
        if (!texture) continue;
        const Vec2 at = o.TransformPoint({pose.position.x * mirror, pose.position.y});
        // The mirror already sits in the sign of the width, so flipX is passed as false; passing
        // both would cancel it.
        drawPicture(texture, *camera, screen, at,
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
    // One requested size serves all particles of the effect, so they share a texture and a blend
    // mode and go out in one batch. drawPicture then scales that picture to each particle's own
    // size.
    const float largest = std::max(d->size.x, d->size.y) * camera->PixelsPerUnit(screen);
    SDL_Texture* texture = Texture(d->picture, largest, largest);
    if (!texture) continue;
    const SDL_BlendMode blend = d->blend == "add" ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
    for (const ParticleEffect::Particle& p : effect->Particles()) {
      const float size = effect->SizeOf(p);
      drawPicture(texture, *camera, screen, p.position, {size, size}, {0.5f, 0.5f}, p.rotation,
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
  for (TileMap* map : maps) {
    if (!map->Enabled() || map->width <= 0) continue;
    // The outer top left corner of cell (0, 0). Columns run right from it, rows run down, against
    // the world's y.
    const Vec2 corner = map->GetObject().TransformPoint({map->left, map->top});
    // A cell is one unit times the object's scale (a tile object larger than its tile).
    const Vec2 scale = map->GetObject().WorldScale();
    // A scale near zero counts as 1, because the cell size is a divisor below.
    const float cw = std::abs(scale.x) > 1e-6f ? std::abs(scale.x) : 1.0f;
    const float ch = std::abs(scale.y) > 1e-6f ? std::abs(scale.y) : 1.0f;
    // Only the columns and rows in view are drawn.
    const int c0 = std::max(0, static_cast<int>(std::floor((eye.x - half.x - corner.x) / cw)));
    // The end is exclusive, with one spare column. With corner.x -20, cells of 1, eye.x 0 and
    // half.x 9.6, c0 is floor(10.4) = 10 and c1 is ceil(29.6) + 1 = 31, unless the map is
    // narrower.
    const int c1 = std::min(map->width, static_cast<int>(std::ceil((eye.x + half.x - corner.x) / cw)) + 1);
    // World y falls as rows rise, so the top edge of the view gives the first row and the bottom
    // edge the last.
    const int r0 = std::max(0, static_cast<int>(std::floor((corner.y - (eye.y + half.y)) / ch)));
    const int r1 = std::min(map->height, static_cast<int>(std::ceil((corner.y - (eye.y - half.y)) / ch)) + 1);
    const Uint8 alpha = Byte(map->opacity);
    // The layer's tiles go to the renderer as one batch per tileset picture.
    const TileSheet* lastSheet = nullptr;
    SDL_Texture* texture = nullptr;
    for (int r = r0; r < r1; ++r) {
      for (int c = c0; c < c1; ++c) {
        const int gid = map->At(c, r);
        if (gid == 0) continue;
        const TileSheet* sheet = map->SheetOf(gid);
        if (!sheet || sheet->columns <= 0) continue;
        if (sheet != lastSheet) {  // neighbouring tiles mostly share a sheet: one lookup for them
          texture = Texture(sheet->image);
          lastSheet = sheet;
        }
        if (!texture) continue;
        if (texture != batchTexture || batchBlend != SDL_BLENDMODE_BLEND) {
          flushBatch();
          batchTexture = texture;
          // batchSize is read along with the new texture, as the corners' texture coordinates are
          // divided by it.
          SDL_QueryTexture(texture, nullptr, nullptr, &batchSize.w, &batchSize.h);
        }
        // With 8 columns, 16-pixel tiles, margin 1 and spacing 2, id 10 lies in column 2, row 1,
        // so sx = 1 + 2 * 18 = 37 and sy = 1 + 18 = 19.
        const int id = gid - sheet->firstgid;
        const int sx = sheet->margin + (id % sheet->columns) * (sheet->tileWidth + sheet->spacing);
        const int sy = sheet->margin + (id / sheet->columns) * (sheet->tileHeight + sheet->spacing);
        // Edges rounded to whole pixels, so neighbouring tiles meet without seams.
        const float fc = static_cast<float>(c), fr = static_cast<float>(r);
        const Vec2 a = camera->WorldToScreen({corner.x + fc * cw, corner.y - fr * ch}, screen);
        const Vec2 b = camera->WorldToScreen({corner.x + (fc + 1) * cw, corner.y - (fr + 1) * ch}, screen);
        const float x0 = std::round(a.x), y0 = std::round(a.y), x1 = std::round(b.x), y1 = std::round(b.y);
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
          const BatchQuad quad{{sx, sy, sheet->tileWidth, sheet->tileHeight}, dst, {dst.w / 2, dst.h / 2},
                               kTurns[flips].first, kTurns[flips].second, color};
          if (copyEach) {
            batchQuads.push_back(quad);
          } else {
            // Tiles already collected have to reach the renderer first to keep the drawing order.
            // This also clears batchTexture, so the next plain tile sets texture and size again.
            flushBatch();
            // This copy has no vertex colours, so the layer's opacity goes through the texture's
            // modulation, which flushBatch sets anew for its own draws.
            SDL_SetTextureColorMod(texture, 255, 255, 255);
            SDL_SetTextureAlphaMod(texture, alpha);
            counted(texture);
            SDL_RenderCopyExF(display.Renderer(), texture, &quad.src, &quad.dst, quad.degrees, &quad.center, quad.flip);
          }
          continue;
        }
        // Where each corner of the cell takes its texel from, mirrored across and up and down.
        const float tw = static_cast<float>(std::max(1, batchSize.w));
        const float th = static_cast<float>(std::max(1, batchSize.h));
        auto uv = [&](float x, float y) {
          if (flips & kFlipVertical) y = 1 - y;
          // For a 16-pixel tile at sx 37 in a picture 128 wide, the left corners take u = 37 /
          // 128, or 53 / 128 when mirrored.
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
    // Leaves no batch behind: the next map starts without a texture and so reads batchSize anew.
    flushBatch();
  }
}

// Draws what the batch holds and leaves it empty, ready for another texture; with nothing
// collected it just resets the state. The whole batch counts as one draw call, even when its quads
// are copied one by one.
void Graphics::flushBatch() {
  if (batchTexture && (!batchVertices.empty() || !batchQuads.empty())) {
    // The additive mode is set on the texture just for this batch and undone after it, as the
    // cache may hand the same texture to draws that expect normal blending.
    if (batchBlend != SDL_BLENDMODE_BLEND) SDL_SetTextureBlendMode(batchTexture, batchBlend);
    counted(batchTexture);
    if (copyEach) {
      // SDL's software renderer draws triangles unfiltered: there the batch's pictures are
      // copied one by one, filtered, the way they look on every other renderer.
      for (const BatchQuad& q : batchQuads) {
        SDL_SetTextureColorMod(batchTexture, q.color.r, q.color.g, q.color.b);
        SDL_SetTextureAlphaMod(batchTexture, q.color.a);
        // A source width of 0 marks a whole picture from drawPicture; tiles carry their part of
        // the sheet.
        SDL_RenderCopyExF(display.Renderer(), batchTexture, q.src.w > 0 ? &q.src : nullptr, &q.dst,
                          q.degrees, &q.center, q.flip);
      }
    } else {
      // The vertices carry the colour; the picture's own modulation stays neutral.
      SDL_SetTextureColorMod(batchTexture, 255, 255, 255);
      SDL_SetTextureAlphaMod(batchTexture, 255);
      SDL_RenderGeometry(display.Renderer(), batchTexture, batchVertices.data(),
                         static_cast<int>(batchVertices.size()), batchIndices.data(),
                         static_cast<int>(batchIndices.size()));
    }
    if (batchBlend != SDL_BLENDMODE_BLEND) SDL_SetTextureBlendMode(batchTexture, SDL_BLENDMODE_BLEND);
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

void Graphics::countUi(uint64_t batchesBefore) {
  // Each of the canvases' batches is one draw call with a picture of its own.
  const int batches = static_cast<int>(ui->DrawCalls() - batchesBefore);
  stats.drawCalls += batches;
  stats.textureSwitches += batches;
  // The UI's last picture is not known here, so the next draw counts as a switch. With no batches
  // drawn, lastDrawn still holds.
  if (batches > 0) lastDrawn = nullptr;
}

void Graphics::Render(Runtime& runtime) {
  stats = {};
  lastDrawn = nullptr;
  SDL_Renderer* r = display.Renderer();
  const Vec2 screen = display.Size();
  const Camera* camera = Camera::Main();
  const Color bg = camera ? camera->backgroundColor : Color{0, 0, 0, 1};
  SDL_SetRenderDrawColor(r, Byte(bg.r), Byte(bg.g), Byte(bg.b), 255);
  SDL_RenderClear(r);
  // DrawCalls is read as a running total: countUi subtracts this earlier value to get the batches
  // of one pass.
  uint64_t batches = ui->DrawCalls();
  ui->Draw(runtime, screen, true);  // background canvases, through the camera, behind the world
  countUi(batches);
  drawTileMaps(runtime, screen);
  drawSprites(runtime, screen);
  drawAnimations(runtime, screen);
  drawParticles(runtime, screen);
  // The last world pictures may still wait in the batch. The UI and the hooks draw past it, so
  // these pictures have to go out first to lie beneath them.
  flushBatch();
  batches = ui->DrawCalls();
  ui->Draw(runtime, screen, false);  // the screen UI
  countUi(batches);
  SdlScreenDrawer drawer(r, white, screen, [this](SDL_Texture* t) { counted(t); });
  runtime.DrawScreenHooks(drawer);
  display.Present();
}

namespace {

/// An SDL stream into a growing buffer, so that the picture is encoded whole in memory and
/// written to its file in one checked step.
struct MemoryStream {
  std::string bytes;
  size_t at = 0;

  // The stream object must outlive the returned SDL_RWops, which holds a plain pointer to it. SDL
  // takes plain function pointers, so the lambdas capture nothing and find their state through Of.
  static SDL_RWops* Open(MemoryStream& stream) {
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return nullptr;
    rw->hidden.unknown.data1 = &stream;
    rw->size = [](SDL_RWops* r) -> Sint64 { return static_cast<Sint64>(Of(r).bytes.size()); };
    rw->seek = [](SDL_RWops* r, Sint64 offset, int whence) -> Sint64 {
      MemoryStream& m = Of(r);
      const Sint64 base = whence == RW_SEEK_SET ? 0
                          : whence == RW_SEEK_CUR ? static_cast<Sint64>(m.at)
                                                  : static_cast<Sint64>(m.bytes.size());
      // A position before the start is refused and leaves the old one. One past the end is
      // accepted; a later write fills the gap with zero bytes through resize.
      if (base + offset < 0) return -1;
      m.at = static_cast<size_t>(base + offset);
      return static_cast<Sint64>(m.at);
    };
    rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    rw->write = [](SDL_RWops* r, const void* data, size_t size, size_t count) -> size_t {
      MemoryStream& m = Of(r);
      const size_t n = size * count;
      // Grows just as far as needed: in 100 bytes, 4 written at position 8 replace bytes 8 to 11,
      // while 4 written at 100 make it 104.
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
  static MemoryStream& Of(SDL_RWops* r) { return *static_cast<MemoryStream*>(r->hidden.unknown.data1); }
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
  // The last argument has SDL_image close the stream, which frees out; the encoded picture stays
  // in png. Each step runs just if those before it worked.
  ok = ok && out && IMG_SavePNG_RW(shot, out, 1) == 0;
  if (shot) SDL_FreeSurface(shot);
  if (!ok) {
    Log::Error("cannot save the screenshot " + file.string() + ": " + SDL_GetError());
    return false;
  }
  // A failed write is thrown; here it becomes a log line and false, as for the steps above.
  try {
    WriteWholeFile(file, png.bytes);
  } catch (const std::exception& e) {
    Log::Error(std::string("cannot save the screenshot: ") + e.what());
    return false;
  }
  return true;
}

}  // namespace miro
