/*
 * Works out where UI rectangles lie, what part of them shows and how large pictures are. A
 * rectangle is computed on demand: the call climbs the parents until a canvas gives the root
 * rectangle, then anchors and offsets are applied on the way back down. No layout result is
 * stored, so a changed parent or screen size counts from the next query. Layout runs in canvas
 * units with y up; ScreenRect converts to pixels with y down, and clipping and visibility work on
 * those. Only picture sizes are cached.
 */
#include "platform/ui/Canvas.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/core/Fields.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/render/Pictures.h"
#include "platform/ui/Screen.h"

template <>
struct miro::EnumNames<miro::Canvas::RenderMode> {
  static constexpr std::pair<std::string_view, miro::Canvas::RenderMode> values[] = {
      {"Overlay", miro::Canvas::RenderMode::Overlay}, {"Camera", miro::Canvas::RenderMode::Camera}};
};

namespace miro {
namespace {

Vec2 CurrentScreen() {
  return Screen::Size();
}

}  // namespace

void RectTransform::Describe(FieldReader& f) {
  f.Field("anchorMin", anchorMin, -kMaxFraction, kMaxFraction);
  f.Field("anchorMax", anchorMax, -kMaxFraction, kMaxFraction);
  f.Field("pivot", pivot, -kMaxFraction, kMaxFraction);
  f.Field("anchoredPosition", anchoredPosition, -bounds::kCoordinate, bounds::kCoordinate);
  f.Field("sizeDelta", sizeDelta, -bounds::kCoordinate, bounds::kCoordinate);
}

// The search starts at the object itself and stops at the nearest canvas, even a disabled one;
// IsShown tests for that separately.
Canvas* RectTransform::GetCanvas() const {
  for (const Object* o = &GetObject(); o; o = o->Parent()) {
    if (Canvas* c = o->GetComponent<Canvas>()) return c;
  }
  return nullptr;
}

Rect RectTransform::parentRect() const {
  // The parent's rectangle: the canvas's own when the parent is the canvas (or this is), the
  // next RectTransform up otherwise.
  const Object* p = GetObject().Parent();
  if (const Canvas* own = GetObject().GetComponent<Canvas>()) return own->RootRect(CurrentScreen());
  if (!p) return {};
  if (const Canvas* canvas = p->GetComponent<Canvas>()) return canvas->RootRect(CurrentScreen());
  if (const RectTransform* parent = p->GetComponent<RectTransform>()) return parent->WorldRect();
  // A parent with neither component ends the climb: rectangles further up are not looked at.
  return {};
}

Rect RectTransform::WorldRect() const {
  if (const Canvas* own = GetObject().GetComponent<Canvas>()) return own->RootRect(CurrentScreen());
  return WorldRectIn(parentRect());
}

Rect RectTransform::WorldRectIn(Rect parent) const {
  const float minX = parent.x + parent.width * anchorMin.x;
  const float maxX = parent.x + parent.width * anchorMax.x;
  const float minY = parent.y + parent.height * anchorMin.y;
  const float maxY = parent.y + parent.height * anchorMax.y;
  const float width = (maxX - minX) + sizeDelta.x;
  const float height = (maxY - minY) + sizeDelta.y;
  // The anchored position places the pivot relative to the anchors' pivot-weighted point.
  const float refX = minX + (maxX - minX) * pivot.x;
  const float refY = minY + (maxY - minY) * pivot.y;
  // With a parent 1000 wide at x 0, anchors 0 and 1, sizeDelta -40, pivot 0.5 and anchoredPosition
  // 0, the width is 960, refX is 500 and x is 500 - 480 = 20, a margin of 20 on both sides.
  return {refX + anchoredPosition.x - width * pivot.x, refY + anchoredPosition.y - height * pivot.y,
          width, height};
}

Rect RectTransform::ScreenRect() const {
  const Vec2 screen = CurrentScreen();
  const Canvas* canvas = GetCanvas();
  const float s = canvas ? canvas->ScaleFactor(screen) : 1;
  const Rect r = WorldRect();
  // The top edge in canvas units, y + height, becomes the y of the pixel rectangle. On a screen
  // 1080 high at scale 2, y 100 and height 50 give 1080 - 150 * 2 = 780, with a height of 100.
  return {r.x * s, screen.y - (r.y + r.height) * s, r.width * s, r.height * s};
}

Vec2 RectTransform::Size() const {
  const Rect r = WorldRect();
  return {r.width, r.height};
}

// Solves WorldRectIn's width and height for sizeDelta: in a parent 1000 wide with anchors 0.25 and
// 0.75 the span is 500, so a width of 600 needs a sizeDelta of 100. On a canvas's own object it
// has no visible effect, as WorldRect returns the root rectangle there.
void RectTransform::SetSize(Vec2 size) {
  const Rect parent = parentRect();
  sizeDelta = {size.x - parent.width * (anchorMax.x - anchorMin.x),
               size.y - parent.height * (anchorMax.y - anchorMin.y)};
}

Vec2 RectTransform::Position() const {
  const Rect r = WorldRect();
  return {r.x + r.width * pivot.x, r.y + r.height * pivot.y};
}

void RectTransform::SetPosition(Vec2 p) {
  const Vec2 now = Position();
  // The offset is added one to one to the pivot's place, so shifting it by the distance still to
  // go is enough, whatever the anchors are.
  anchoredPosition = {anchoredPosition.x + (p.x - now.x), anchoredPosition.y + (p.y - now.y)};
}

void Canvas::Describe(FieldReader& f) {
  f.Field("renderMode", renderMode);
  f.Field("scaleWithScreen", scaleWithScreen);
  f.Field("referenceResolution", referenceResolution, 1, bounds::kCoordinate);
  f.Field("match", match, 0, 1);
  f.Field("sortingOrder", sortingOrder, -bounds::kOrder, bounds::kOrder);
}

float Canvas::ScaleFactor(Vec2 screen) const {
  // Written as !(x > 0) so that NaN is turned away along with zero and negative sizes.
  if (!scaleWithScreen || !(screen.x > 0) || !(screen.y > 0)) return 1;
  // Authored values that make no sense scale nothing rather than divide by zero.
  if (!(referenceResolution.x > 0) || !(referenceResolution.y > 0)) return 1;
  const float m = std::isfinite(match) ? Clamp01(match) : 1;
  // Blended in log space, so that a half match of a screen twice as wide and as tall scales by 2.
  const float w = std::log2(screen.x / referenceResolution.x);
  const float h = std::log2(screen.y / referenceResolution.y);
  // For a screen of 3840x1080 against 1920x1080, w is 1 and h is 0: match 0 scales by 2, match 1
  // by 1 and match 0.5 by about 1.41.
  const float s = std::exp2(w + (h - w) * m);
  // The result is always finite and above zero; RootRect and ScreenToCanvas divide by it without a
  // check.
  return std::isfinite(s) && s > 0 ? s : 1;
}

Rect Canvas::RootRect(Vec2 screen) const {
  const float s = ScaleFactor(screen);
  return {0, 0, screen.x / s, screen.y / s};
}

Vec2 Canvas::ScreenToCanvas(Vec2 pixel, Vec2 screen) const {
  const float s = ScaleFactor(screen);
  return {pixel.x / s, (screen.y - pixel.y) / s};
}

void Graphic::Describe(FieldReader& f) {
  f.Field("color", color);
  f.Field("raycastTarget", raycastTarget);
}

void Image::Describe(FieldReader& f) {
  Graphic::Describe(f);
  f.Picture("sprite", sprite);
  f.Field("preserveAspect", preserveAspect);
  f.Field("wrapOffset", wrapOffset, -bounds::kCoordinate, bounds::kCoordinate);
}

void Mask::Describe(FieldReader&) {}

Rect ClipRectOf(const RectTransform& rect) {
  const Vec2 screen = CurrentScreen();
  Rect clip{0, 0, screen.x, screen.y};
  // Starts at the parent, so a mask does not clip its own element. Nested masks narrow the
  // rectangle one after another; a disabled mask, or one without a RectTransform, is passed over.
  for (const Object* o = rect.GetObject().Parent(); o; o = o->Parent()) {
    const Mask* mask = o->GetComponent<Mask>();
    const RectTransform* r = mask && mask->Enabled() ? o->GetComponent<RectTransform>() : nullptr;
    if (r) clip = clip.Intersect(r->ScreenRect());
  }
  return clip;
}

bool IsShown(const RectTransform& rect) {
  const Object& o = rect.GetObject();
  if (!o.ActiveInHierarchy() || o.IsDestroying()) return false;
  const Canvas* canvas = rect.GetCanvas();
  if (!canvas || !canvas->Enabled()) return false;
  const Rect r = rect.ScreenRect();
  if (r.width <= 0 || r.height <= 0) return false;
  // An element with graphics shows when one of them is enabled and not fully transparent.
  const auto graphics = o.GetComponents<Graphic>();
  // An element without graphics of its own skips this test and is judged by its rectangle alone.
  if (!graphics.empty() && std::none_of(graphics.begin(), graphics.end(), [](const Graphic* g) {
        return g->Enabled() && g->color.a > 0;
      })) {
    return false;
  }
  const Rect clip = ClipRectOf(rect);
  return !clip.Intersect(r).Empty();
}

Vec2 PictureSize(const std::string& path) {
  // Asked for every picture every frame: the sizes are kept by name, for one asset root.
  static std::filesystem::path root;
  static std::unordered_map<std::string, Vec2> sizes;
  static const std::filesystem::path standalone("assets");
  const World* rt = World::Current();
  const std::filesystem::path& now = rt ? rt->AssetRoot() : standalone;
  // The same name can mean another file under a new root, so the sizes kept for the old one are
  // dropped.
  if (now.native() != root.native()) {
    root = now;
    sizes.clear();
  }
  if (auto it = sizes.find(path); it != sizes.end()) return it->second;
  const std::string file = (root / "pictures" / path).string();
  Vec2 size;
  // An SVG says its size in its first element: no need to rasterise it for that.
  if (const auto svg = path.ends_with(".svg") ? SvgFileSize(file) : std::nullopt) {
    size = *svg;
  } else if (SDL_Surface* s = IMG_Load(file.c_str())) {
    size = {static_cast<float>(s->w), static_cast<float>(s->h)};
    SDL_FreeSurface(s);
  } else {
    Log::Error("cannot read the picture " + file + ": " + IMG_GetError());
  }
  // A failed read is kept too, so its error is logged once for each path rather than at every
  // call, and the file is not tried again until the root changes.
  sizes[path] = size;
  return size;
}

}  // namespace miro
