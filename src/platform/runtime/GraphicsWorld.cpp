// The world's part of a frame: tile maps, sprites, animations and particles through the main
// camera, in batches of one page each.
#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/render/Animation.h"
#include "platform/render/Camera.h"
#include "platform/render/Particles.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TileMap.h"
#include "platform/runtime/Graphics.h"
#include "platform/runtime/detail/SdlColor.h"

namespace miro {
using detail::Byte;

namespace {
// A tile's flip bits (TileMap::FlipsAt).
constexpr int kFlipDiagonal = 1;
constexpr int kFlipVertical = 2;
constexpr int kFlipHorizontal = 4;
}  // namespace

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
      const SDL_BlendMode blend = root->glow ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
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
            part.pivot, o.WorldRotation() + pose.rotation * mirror, root->color, false, blend);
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

namespace {

/// The cells of a tile map in the camera's view: columns [c0, c1) and rows [r0, r1) from the
/// top left, each cell `cell` world units (one unit times the object's scale).
struct CellsInView {
  int c0, c1, r0, r1;
  Vec2 corner;  // the grid's top-left corner in the world
  Vec2 cell;
};

CellsInView ViewOf(const TileMap& map, const Camera& camera, Vec2 screen) {
  const Vec2 half = camera.HalfExtents(screen);
  const Vec2 eye = camera.GetObject().Position().xy();
  const Vec2 corner = map.GetObject().TransformPoint({map.left, map.top});
  // A tile object larger than its tile has a scale; a scale of 0 draws at one unit.
  const Vec2 scale = map.GetObject().WorldScale();
  const float cw = std::abs(scale.x) > 1e-6f ? std::abs(scale.x) : 1.0f;
  const float ch = std::abs(scale.y) > 1e-6f ? std::abs(scale.y) : 1.0f;
  return {std::max(0, static_cast<int>(std::floor((eye.x - half.x - corner.x) / cw))),
          std::min(map.width, static_cast<int>(std::ceil((eye.x + half.x - corner.x) / cw)) + 1),
          std::max(0, static_cast<int>(std::floor((corner.y - (eye.y + half.y)) / ch))),
          std::min(map.height, static_cast<int>(std::ceil((corner.y - (eye.y - half.y)) / ch)) + 1),
          corner,
          {cw, ch}};
}

/// Tiled's flips as SDL's: a mirror of the picture, then a turn (clockwise, about the cell's
/// centre). The diagonal flip is a quarter turn of a mirrored tile.
constexpr std::pair<double, SDL_RendererFlip> kTurns[8] = {
    {0, SDL_FLIP_NONE},        // none
    {90, SDL_FLIP_VERTICAL},   // diagonal
    {0, SDL_FLIP_VERTICAL},    // vertical
    {270, SDL_FLIP_NONE},      // vertical + diagonal
    {0, SDL_FLIP_HORIZONTAL},  // horizontal
    {90, SDL_FLIP_NONE},       // horizontal + diagonal
    {180, SDL_FLIP_NONE},      // horizontal + vertical
    {270, SDL_FLIP_VERTICAL},  // all three
};

}  // namespace

void Graphics::drawTileMaps(Runtime& runtime, Vec2 screen) {
  Camera* camera = Camera::Main();
  if (!camera) return;
  auto maps = runtime.FindComponents<TileMap>();
  std::stable_sort(maps.begin(), maps.end(), [](TileMap* a, TileMap* b) {
    const int la = a->GetObject().Layer();
    const int lb = b->GetObject().Layer();
    return la != lb ? la < lb : a->order < b->order;
  });
  const double now = runtime.GameTime();
  for (TileMap* map : maps) {
    if (!map->Enabled() || map->width <= 0) continue;
    const CellsInView view = ViewOf(*map, *camera, screen);
    const SDL_Color color{255, 255, 255, Byte(map->opacity)};
    // The layer's tiles go into the batch of their page, with whatever was drawn before from it.
    const TileSheet* lastSheet = nullptr;
    AtlasPicture picture;
    for (int r = view.r0; r < view.r1; ++r) {
      for (int c = view.c0; c < view.c1; ++c) {
        const int gid = map->At(c, r);
        if (gid == 0) continue;
        const TileSheet* sheet = map->SheetOf(gid);
        if (!sheet || sheet->columns <= 0) continue;
        if (sheet != lastSheet) {  // neighbouring tiles mostly share a sheet: one lookup for them
          picture = Picture(sheet->image);
          lastSheet = sheet;
        }
        if (!picture) continue;
        // The tile's pixels in the sheet (an animated tile's frame now), and the sheet's in its
        // page.
        const int id = sheet->TileAt(gid - sheet->firstgid, now);
        const SDL_Rect source{picture.source.x + sheet->margin +
                                  (id % sheet->columns) * (sheet->tileWidth + sheet->spacing),
                              picture.source.y + sheet->margin +
                                  (id / sheet->columns) * (sheet->tileHeight + sheet->spacing),
                              sheet->tileWidth, sheet->tileHeight};
        // Edges rounded to whole pixels, so neighbouring tiles meet without seams.
        const float fc = static_cast<float>(c), fr = static_cast<float>(r);
        const Vec2 a = camera->WorldToScreen(
            {view.corner.x + fc * view.cell.x, view.corner.y - fr * view.cell.y}, screen);
        const Vec2 b = camera->WorldToScreen(
            {view.corner.x + (fc + 1) * view.cell.x, view.corner.y - (fr + 1) * view.cell.y},
            screen);
        const SDL_FRect cell{std::round(a.x), std::round(a.y), std::round(b.x) - std::round(a.x),
                             std::round(b.y) - std::round(a.y)};
        drawTile(picture, source, cell, map->FlipsAt(c, r) & 7, color);
      }
    }
    // The batch goes on: the next layer's tiles (and the sprites after them) are mostly of the
    // same page.
  }
}

void Graphics::drawTile(const AtlasPicture& picture, SDL_Rect source, SDL_FRect cell, int flips,
                        SDL_Color color) {
  SDL_Texture* texture = picture.texture;
  if (texture != batchTexture || batchBlend != SDL_BLENDMODE_BLEND) {
    flushBatch();
    batchTexture = texture;
  }
  if (copyEach || (flips & kFlipDiagonal)) {
    // A tile flipped over its diagonal is copied on its own everywhere: SDL's software renderer
    // takes a quad of a batch for a plain rectangle, and would show it unturned.
    const BatchQuad quad{
        source, cell, {cell.w / 2, cell.h / 2}, kTurns[flips].first, kTurns[flips].second, color};
    if (copyEach) {
      batchQuads.push_back(quad);
      return;
    }
    flushBatch();
    SDL_SetTextureColorMod(texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(texture, color.a);
    counted(texture);
    SDL_RenderCopyExF(display.Renderer(), texture, &quad.src, &quad.dst, quad.degrees, &quad.center,
                      quad.flip);
    return;
  }
  // Where each corner of the cell takes its texel from, mirrored across and up and down.
  const float tw = static_cast<float>(std::max(1, picture.textureWidth));
  const float th = static_cast<float>(std::max(1, picture.textureHeight));
  auto uv = [&](float x, float y) {
    if (flips & kFlipVertical) y = 1 - y;
    if (flips & kFlipHorizontal) x = 1 - x;
    return SDL_FPoint{(source.x + x * source.w) / tw, (source.y + y * source.h) / th};
  };
  const float x0 = cell.x, y0 = cell.y, x1 = cell.x + cell.w, y1 = cell.y + cell.h;
  const int base = static_cast<int>(batchVertices.size());
  batchVertices.push_back({{x0, y0}, color, uv(0, 0)});
  batchVertices.push_back({{x1, y0}, color, uv(1, 0)});
  batchVertices.push_back({{x1, y1}, color, uv(1, 1)});
  batchVertices.push_back({{x0, y1}, color, uv(0, 1)});
  for (int k : {0, 1, 2, 0, 2, 3}) batchIndices.push_back(base + k);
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

}  // namespace miro
