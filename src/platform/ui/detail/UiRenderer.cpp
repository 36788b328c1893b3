#include "platform/ui/detail/UiRenderer.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "platform/ui/detail/GlyphCache.h"

namespace miro {
namespace {

Uint8 Byte(float v) {
  return static_cast<Uint8>(Clamp01(v) * 255.0f + 0.5f);
}

bool Visible(const Color& c) {
  return c.a > 0;
}

}  // namespace

UiRenderer::UiRenderer(SDL_Renderer* r, GlyphCache& g, PictureLookup p, CallCounter c)
    : renderer(r), glyphs(g), pictures(std::move(p)), counter(std::move(c)) {
  SDL_RendererInfo info{};
  copyPictures = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
}

void UiRenderer::count(SDL_Texture* texture) {
  ++drawCalls;
  if (counter) counter(texture);
}

void UiRenderer::flush() {
  if (vertices.empty()) return;
  // The tint is in the vertices. A texture shared with the world keeps the colour and alpha the
  // world last drew it with, which some renderers (the software one) apply on top: reset them.
  if (batchTexture) {
    SDL_SetTextureColorMod(batchTexture, 255, 255, 255);
    SDL_SetTextureAlphaMod(batchTexture, 255);
  }
  SDL_RenderGeometry(renderer, batchTexture, vertices.data(), static_cast<int>(vertices.size()),
                     indices.data(), static_cast<int>(indices.size()));
  count(batchTexture);
  vertices.clear();
  indices.clear();
}

void UiRenderer::quad(SDL_Texture* texture, Rect src, Rect dst, const Rect& clip, Color color) {
  // Authored rectangles may hold anything: what is not a finite, positive area draws nothing.
  const bool finite = std::isfinite(dst.x) && std::isfinite(dst.y) && std::isfinite(dst.width) &&
                      std::isfinite(dst.height) && std::isfinite(color.a);
  if (!texture || !finite || !(dst.width > 0) || !(dst.height > 0) || !Visible(color)) return;
  // Snapped to whole pixels: crisp edges, and the software renderer drops some quads whose
  // corners fall between pixels.
  const Rect cut = dst.Intersect(clip);
  const float x0 = std::round(cut.x), y0 = std::round(cut.y);
  const Rect shown{x0, y0, std::round(cut.XMax()) - x0, std::round(cut.YMax()) - y0};
  if (shown.Empty()) return;
  // The source shrinks with the clipped part of the destination.
  const float sx = src.width / dst.width;
  const float sy = src.height / dst.height;
  src = {src.x + (shown.x - dst.x) * sx, src.y + (shown.y - dst.y) * sy, shown.width * sx,
         shown.height * sy};
  if (texture != batchTexture) {
    flush();
    batchTexture = texture;
  }
  int tw = 1, th = 1;
  SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
  const SDL_Color c{Byte(color.r), Byte(color.g), Byte(color.b), Byte(color.a)};
  // Texture coordinates stay half a texel inside the far edges: the software renderer drops a
  // triangle that reaches the texture's right or bottom edge in some places (a background
  // panel about to wrap round vanished and showed the clear colour).
  const float u0 = src.x / tw, v0 = src.y / th;
  const float u1 = std::min(src.x + src.width, tw - 0.5f) / tw,
              v1 = std::min(src.y + src.height, th - 0.5f) / th;
  const int base = static_cast<int>(vertices.size());
  vertices.push_back({{shown.x, shown.y}, c, {u0, v0}});
  vertices.push_back({{shown.XMax(), shown.y}, c, {u1, v0}});
  vertices.push_back({{shown.XMax(), shown.YMax()}, c, {u1, v1}});
  vertices.push_back({{shown.x, shown.YMax()}, c, {u0, v1}});
  for (int i : {0, 1, 2, 0, 2, 3}) indices.push_back(base + i);
}

void UiRenderer::drawImage(const Image& image, const Rect& r, const Rect& clip) {
  // A button shows its state on its own image.
  const Button* button = image.GetObject().GetComponent<Button>();
  const std::string& sprite = button ? button->StateSprite(image.sprite) : image.sprite;
  Color color = image.color;
  if (button) {
    const Color tint = button->StateColor();
    color = {color.r * tint.r, color.g * tint.g, color.b * tint.b, color.a * tint.a};
  }
  // Edges on whole pixels, the left one rounded down and the right one up: rectangles laid side
  // by side overlap rather than leave a line between them, whatever the rounding of their
  // positions.
  const float x0 = std::floor(r.x + 0.01f), y0 = std::round(r.y);
  Rect dst{x0, y0, std::ceil(r.x + r.width - 0.01f) - x0, std::round(r.y + r.height) - y0};
  if (image.preserveAspect && !sprite.empty() && dst.width > 0 && dst.height > 0) {
    const Vec2 natural = PictureSize(sprite);
    if (natural.x > 0 && natural.y > 0) {
      const float s = std::min(dst.width / natural.x, dst.height / natural.y);
      const float w = std::round(natural.x * s), h = std::round(natural.y * s);
      dst = {std::round(dst.x + (dst.width - w) / 2), std::round(dst.y + (dst.height - h) / 2), w,
             h};
    }
  }
  if (sprite.empty()) {
    // A plain fill: the white square, tinted.
    const AtlasPicture white = pictures("", 0, 0);
    if (!white) return;
    const Rect src{static_cast<float>(white.source.x), static_cast<float>(white.source.y),
                   static_cast<float>(white.source.w), static_cast<float>(white.source.h)};
    quad(white.texture, src, dst, clip, color);
    return;
  }
  const AtlasPicture p = pictures(sprite, dst.width, dst.height);
  if (!p) return;
  // The picture's pixels in its page.
  const float px = static_cast<float>(p.source.x), py = static_cast<float>(p.source.y);
  const float tw = static_cast<float>(p.source.w), th = static_cast<float>(p.source.h);
  const float offset = image.wrapOffset - std::floor(image.wrapOffset);
  const float cut = std::round(offset * tw);
  const float split = std::round((1 - offset) * dst.width);
  if (cut <= 0 || cut >= tw || split <= 0 || split >= dst.width) {
    picture(p.texture, {px, py, tw, th}, dst, clip, color);
    return;
  }
  // Wrapped round: the picture's right part from the rectangle's left edge, then its left part.
  picture(p.texture, {px + cut, py, tw - cut, th}, {dst.x, dst.y, split, dst.height}, clip, color);
  picture(p.texture, {px, py, cut, th}, {dst.x + split, dst.y, dst.width - split, dst.height}, clip,
          color);
}

void UiRenderer::picture(SDL_Texture* texture, Rect src, Rect dst, const Rect& clip, Color color) {
  const bool finite = std::isfinite(dst.x) && std::isfinite(dst.y) && std::isfinite(dst.width) &&
                      std::isfinite(dst.height) && std::isfinite(color.a);
  if (!texture || !finite || !(dst.width > 0) || !(dst.height > 0) || !Visible(color)) return;
  if (!copyPictures) {
    quad(texture, src, dst, clip, color);
    return;
  }
  const Rect shown = dst.Intersect(clip);
  if (shown.Empty()) return;
  const float sx = src.width / dst.width;
  const float sy = src.height / dst.height;
  src = {src.x + (shown.x - dst.x) * sx, src.y + (shown.y - dst.y) * sy, shown.width * sx,
         shown.height * sy};
  // Pictures are copied, not drawn as triangles: SDL's software renderer (headless) leaves out
  // some scaled textured triangles, so pictures at some sizes went missing from screenshots.
  flush();
  const SDL_Rect from{static_cast<int>(std::floor(src.x)), static_cast<int>(std::floor(src.y)),
                      std::max(1, static_cast<int>(std::lround(src.width))),
                      std::max(1, static_cast<int>(std::lround(src.height)))};
  const SDL_FRect to{shown.x, shown.y, shown.width, shown.height};
  SDL_SetTextureColorMod(texture, Byte(color.r), Byte(color.g), Byte(color.b));
  SDL_SetTextureAlphaMod(texture, Byte(color.a));
  SDL_RenderCopyF(renderer, texture, &from, &to);
  count(texture);
}

void UiRenderer::drawText(const Text& text, const Rect& r, const Rect& clip, float scale) {
  if (text.text.empty() || !Visible(text.color) || !std::isfinite(text.fontSize)) return;
  const std::u32string codes = DecodeUtf8(text.text);
  std::vector<std::u32string_view> lines;
  for (size_t start = 0;;) {
    const size_t end = codes.find(U'\n', start);
    lines.push_back(
        std::u32string_view(codes).substr(start, end == std::u32string::npos ? end : end - start));
    if (end == std::u32string::npos) break;
    start = end + 1;
  }
  int px = static_cast<int>(std::lround(std::clamp(text.fontSize * scale, 0.0f, 1.0e4f)));
  if (px < 1) return;
  px = std::min(px, GlyphCache::kMaxPixelSize);
  auto widthOf = [&](std::u32string_view line, int size) {
    int w = 0;
    for (char32_t c : line) w += glyphs.Get(text.font, size, 0, c).advance;
    return w;
  };
  int widest = 0;
  for (auto line : lines) widest = std::max(widest, widthOf(line, px));
  if (text.shrinkToFit && widest > r.width && r.width > 0) {
    px = std::max(1, static_cast<int>(px * r.width / widest));
    widest = 0;
    for (auto line : lines) widest = std::max(widest, widthOf(line, px));
  }
  text.drawnPixelSize = px;
  const float spacing =
      std::isfinite(text.lineSpacing) ? std::clamp(text.lineSpacing, 0.0f, 10.0f) : 1;
  const float lineHeight = std::round(glyphs.LineHeight(text.font, px) * spacing);
  const float total = lineHeight * (lines.size() - 1) + glyphs.LineHeight(text.font, px);
  const int column = static_cast<int>(text.alignment) % 3;  // 0 left, 1 centre, 2 right
  const int row = static_cast<int>(text.alignment) / 3;     // 0 upper, 1 middle, 2 lower
  const float top = row == 0   ? r.y
                    : row == 1 ? r.y + (r.height - total) / 2
                               : r.y + r.height - total;
  const int outline =
      std::isfinite(text.outlineWidth)
          ? static_cast<int>(std::lround(std::clamp(text.outlineWidth * scale, 0.0f, 127.0f)))
          : 0;
  const Vec2 shadow =
      std::isfinite(text.shadowOffset.x) && std::isfinite(text.shadowOffset.y)
          ? Vec2{std::round(text.shadowOffset.x * scale), std::round(-text.shadowOffset.y * scale)}
          : Vec2{};
  const bool withShadow = (shadow.x != 0 || shadow.y != 0) && Visible(text.shadowColor);
  const float alpha = text.color.a;
  auto pass = [&](int ring, Vec2 offset, Color tint) {
    for (size_t i = 0; i < lines.size(); ++i) {
      const float w = static_cast<float>(widthOf(lines[i], px));
      float pen = std::round(column == 0   ? r.x
                             : column == 1 ? r.x + (r.width - w) / 2
                                           : r.x + r.width - w);
      const float y = std::round(top + lineHeight * i);
      for (char32_t c : lines[i]) {
        const GlyphCache::Glyph& g = glyphs.Get(text.font, px, ring, c);
        if (g.page) {
          const Rect src{static_cast<float>(g.source.x), static_cast<float>(g.source.y),
                         static_cast<float>(g.source.w), static_cast<float>(g.source.h)};
          quad(g.page, src,
               {pen + g.offsetX + offset.x, y + g.offsetY + offset.y, src.width, src.height}, clip,
               tint);
        }
        pen += glyphs.Get(text.font, px, 0, c).advance;
      }
    }
  };
  if (withShadow) {
    Color s = text.shadowColor;
    s.a *= alpha;
    pass(outline, shadow, s);
  }
  if (outline > 0 && Visible(text.outlineColor)) {
    Color o = text.outlineColor;
    o.a *= alpha;
    pass(outline, {}, o);
  }
  pass(0, {}, text.color);
}

void UiRenderer::Draw(const World& runtime, Vec2 screen, bool cameraCanvases) {
  auto canvases = runtime.FindComponents<Canvas>();
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  for (Canvas* canvas : canvases) {
    if (!canvas->Enabled() || (canvas->renderMode == Canvas::RenderMode::Camera) != cameraCanvases)
      continue;
    // A canvas inside another canvas's tree is drawn with that one.
    bool nested = false;
    for (const Object* p = canvas->GetObject().Parent(); p && !nested; p = p->Parent()) {
      nested = p->GetComponent<Canvas>() != nullptr;
    }
    if (nested) continue;
    const float scale = canvas->ScaleFactor(screen);
    struct Item {
      const Object* object;
      Rect clip;
    };
    std::vector<Item> stack{{&canvas->GetObject(), {0, 0, screen.x, screen.y}}};
    while (!stack.empty()) {
      const Item item = stack.back();
      stack.pop_back();
      const Object* o = item.object;
      if (!o->ActiveInHierarchy() || o->IsDestroying()) continue;
      Rect clip = item.clip;
      if (const RectTransform* rect = o->GetComponent<RectTransform>()) {
        const Rect r = rect->ScreenRect();
        if (const Image* image = o->GetComponent<Image>(); image && image->Enabled())
          drawImage(*image, r, clip);
        if (const Text* text = o->GetComponent<Text>(); text && text->Enabled())
          drawText(*text, r, clip, scale);
        if (const Mask* mask = o->GetComponent<Mask>(); mask && mask->Enabled())
          clip = clip.Intersect(r);
      }
      const auto& children = o->Children();
      for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back({*it, clip});
    }
  }
  flush();
}

}  // namespace miro
