#include "player/RayLauncher.h"

#include <vector>

#include "platform/core/Object.h"
#include "platform/runtime/Runtime.h"
#include "platform/ui/Canvas.h"

miro::Collider* RayLauncher::RayShot(miro::Vec2 startPos, miro::Vec2 dir, float distance,
                                     uint32_t layerMask, miro::Color) const {
  auto hit = miro::PhysicsWorld::Current().Raycast(startPos, dir, distance, layerMask);
  return hit ? hit->collider : nullptr;
}

miro::Collider* RayLauncher::CircleCast(miro::Vec2 startPos, float radius, miro::Vec2 dir,
                                        float distance, uint32_t layerMask) const {
  auto hit = miro::PhysicsWorld::Current().CircleCast(startPos, radius, dir, distance, layerMask);
  return hit ? hit->collider : nullptr;
}

RayLauncher::Hits RayLauncher::CircleCastAll(miro::Vec2 startPos, float radius, miro::Vec2 dir,
                                             float distance, uint32_t layerMask) const {
  Hits hits;
  miro::PhysicsWorld::Current().CircleCastNonAlloc(startPos, radius, dir, distance, hits.records,
                                                   layerMask);
  return hits;
}

bool RayLauncher::IsUiTouch() const {
  miro::Runtime& rt = *miro::Runtime::Current();
  const auto button = rt.Settings().LayerIndex("UIButton");
  if (!button) return false;
  const miro::Vec2 at = rt.GetInput().PointerPosition();
  const miro::Vec2 screen = rt.ScreenSize();
  // Every picture of every canvas under the pointer; the press is on a control when one of
  // them is on the controls' layer.
  for (miro::Canvas* canvas : rt.FindComponents<miro::Canvas>()) {
    if (!canvas->Enabled()) continue;
    const float scale = canvas->ScaleFactor(screen);
    std::vector<const miro::Object*> stack{&canvas->GetObject()};
    while (!stack.empty()) {
      const miro::Object* o = stack.back();
      stack.pop_back();
      if (!o->ActiveInHierarchy() || o->IsDestroying()) continue;
      const miro::Image* image = o->GetComponent<miro::Image>();
      const miro::RectTransform* rect = o->GetComponent<miro::RectTransform>();
      if (image && rect && image->Enabled() && o->Layer() == *button) {
        const miro::RectTransform::Rect r = rect->WorldRect();
        const float x0 = r.x * scale, x1 = (r.x + r.width) * scale;
        const float y0 = screen.y - (r.y + r.height) * scale, y1 = screen.y - r.y * scale;
        if (at.x >= x0 && at.x < x1 && at.y >= y0 && at.y < y1) return true;
      }
      for (const miro::Object* child : o->Children()) stack.push_back(child);
    }
  }
  return false;
}

uint32_t RayLauncher::MaskWithout(std::initializer_list<const char*> layers) {
  uint32_t mask = 0xFFFFFFFFu;
  for (const char* name : layers) {
    if (auto layer = miro::Runtime::Current()->Settings().LayerIndex(name)) mask &= ~(1u << *layer);
  }
  return mask;
}
