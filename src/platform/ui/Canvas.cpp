#include "platform/ui/Canvas.h"

#include <SDL_image.h>

#include <unordered_map>

#include "platform/core/Fields.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/runtime/Runtime.h"

template <>
struct miro::EnumNames<miro::Canvas::RenderMode> {
  static constexpr std::pair<std::string_view, miro::Canvas::RenderMode> values[] = {
      {"Overlay", miro::Canvas::RenderMode::Overlay}, {"Camera", miro::Canvas::RenderMode::Camera}};
};

namespace miro {

void RectTransform::Describe(FieldReader& f) {
  f.Field("anchorMin", anchorMin);
  f.Field("anchorMax", anchorMax);
  f.Field("pivot", pivot);
  f.Field("anchoredPosition", anchoredPosition);
  f.Field("sizeDelta", sizeDelta);
}

RectTransform::Rect RectTransform::WorldRect() const {
  // The parent's rectangle: the next RectTransform up, or the canvas's own.
  Rect parent;
  const Object* p = GetObject().Parent();
  const RectTransform* parentRect = p ? p->GetComponent<RectTransform>() : nullptr;
  const Canvas* canvas = p ? p->GetComponent<Canvas>() : nullptr;
  if (canvas && Runtime::Current()) {
    parent = canvas->RootRect(Runtime::Current()->ScreenSize());
  } else if (parentRect) {
    parent = parentRect->WorldRect();
  } else if (const Canvas* own = GetObject().GetComponent<Canvas>(); own && Runtime::Current()) {
    return own->RootRect(Runtime::Current()->ScreenSize());
  }
  const float minX = parent.x + parent.width * anchorMin.x;
  const float maxX = parent.x + parent.width * anchorMax.x;
  const float minY = parent.y + parent.height * anchorMin.y;
  const float maxY = parent.y + parent.height * anchorMax.y;
  const float width = (maxX - minX) + sizeDelta.x;
  const float height = (maxY - minY) + sizeDelta.y;
  // The anchored position places the pivot relative to the anchors' pivot-weighted point.
  const float refX = minX + (maxX - minX) * pivot.x;
  const float refY = minY + (maxY - minY) * pivot.y;
  return {refX + anchoredPosition.x - width * pivot.x, refY + anchoredPosition.y - height * pivot.y,
          width, height};
}

void Canvas::Describe(FieldReader& f) {
  f.Field("renderMode", renderMode);
  f.Field("scaleWithScreen", scaleWithScreen);
  f.Field("referenceResolution", referenceResolution);
  f.Field("sortingOrder", sortingOrder);
}

float Canvas::ScaleFactor(Vec2 screen) const {
  if (!scaleWithScreen || referenceResolution.y <= 0) return 1;
  return screen.y / referenceResolution.y;
}

RectTransform::Rect Canvas::RootRect(Vec2 screen) const {
  const float s = ScaleFactor(screen);
  return {0, 0, screen.x / s, screen.y / s};
}

void Image::Describe(FieldReader& f) {
  f.Field("sprite", sprite);
  f.Field("color", color);
  f.Field("wrapOffset", wrapOffset);
}

Vec2 PictureSize(const std::string& path) {
  static std::unordered_map<std::string, Vec2> sizes;
  const Runtime* rt = Runtime::Current();
  const std::string file = ((rt ? rt->AssetRoot() : std::filesystem::path("assets")) / "pictures" / path).string();
  auto it = sizes.find(file);
  if (it != sizes.end()) return it->second;
  Vec2 size;
  if (SDL_Surface* s = IMG_Load(file.c_str())) {
    size = {static_cast<float>(s->w), static_cast<float>(s->h)};
    SDL_FreeSurface(s);
  } else {
    Log::Error("cannot read the picture " + file + ": " + IMG_GetError());
  }
  sizes[file] = size;
  return size;
}

}  // namespace miro
