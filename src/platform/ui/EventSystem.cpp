#include "platform/ui/EventSystem.h"

#include <algorithm>

#include "platform/core/Input.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Text.h"

namespace miro {
namespace {

/// The graphic of a component, if it is one: the UI's graphics are pictures and labels. (Their
/// type keys are compared; a cast per component made a tap cost as much as a frame.)
Graphic* GraphicOf(Component* c) {
  if (Image* image = detail::ComponentAs<Image>(c)) return image;
  if (Text* text = detail::ComponentAs<Text>(c)) return text;
  return nullptr;
}

/// The elements under the pixel, from the back, depth-first in drawing order: each element's
/// rectangle is worked out from its parent's, passed down (`parent`: what
/// RectTransform::WorldRect takes for this object's parent rectangle; `scale`: the nearest
/// canvas's scale factor).
void Collect(Object& o, Canvas& canvas, Vec2 pixel, Rect clip, Rect parent, float scale,
             Vec2 screen, std::vector<RaycastResult>& out) {
  if (!o.ActiveInHierarchy() || o.IsDestroying()) return;
  const Canvas* own = o.GetComponent<Canvas>();
  if (own) scale = own->ScaleFactor(screen);
  Rect passed{};  // the rectangle the children take as their parent's
  if (own) passed = own->RootRect(screen);
  if (const RectTransform* rect = o.GetComponent<RectTransform>()) {
    const Rect world = own ? passed : rect->WorldRectIn(parent);
    if (!own) passed = world;
    const Rect r{world.x * scale, screen.y - (world.y + world.height) * scale, world.width * scale,
                 world.height * scale};
    if (r.Contains(pixel) && clip.Contains(pixel)) {
      for (const auto& component : o.Components()) {
        Graphic* g = GraphicOf(component.get());
        if (g && g->Enabled() && g->raycastTarget) {
          out.push_back({&o, g, &canvas});
          break;
        }
      }
    }
    if (const Mask* mask = o.GetComponent<Mask>(); mask && mask->Enabled())
      clip = clip.Intersect(r);
  }
  for (Object* child : o.Children())
    Collect(*child, canvas, pixel, clip, passed, scale, screen, out);
}

bool Nested(const Canvas& c) {
  for (const Object* p = c.GetObject().Parent(); p; p = p->Parent()) {
    if (p->GetComponent<Canvas>()) return true;
  }
  return false;
}

}  // namespace

EventSystem* EventSystem::Current() {
  const World* world = World::Current();
  return world ? world->Find<EventSystem>() : nullptr;
}

const std::vector<RaycastResult>& EventSystem::RaycastAll(Vec2 pixel) const {
  results.clear();
  const World* world = World::Current();
  if (!world) return results;
  world->FindComponents(canvases);
  // Front first: overlay canvases over camera canvases, then the higher sorting order; among
  // equals, in the order they were made. Sorted in place by insertion (a handful of canvases;
  // std::stable_sort would allocate a buffer at every tap).
  auto front = [](const Canvas* a, const Canvas* b) {
    const bool ao = a->renderMode == Canvas::RenderMode::Overlay;
    const bool bo = b->renderMode == Canvas::RenderMode::Overlay;
    if (ao != bo) return ao;
    return a->sortingOrder > b->sortingOrder;
  };
  for (auto it = canvases.begin(); it != canvases.end(); ++it) {
    std::rotate(std::upper_bound(canvases.begin(), it, *it, front), it, it + 1);
  }
  const Vec2 screen = Screen::Size();
  for (Canvas* canvas : canvases) {
    if (!canvas->Enabled() || Nested(*canvas)) continue;
    backToFront.clear();
    Collect(canvas->GetObject(), *canvas, pixel, {0, 0, screen.x, screen.y}, {}, 1, screen,
            backToFront);
    results.insert(results.end(), backToFront.rbegin(), backToFront.rend());
  }
  return results;
}

Button* EventSystem::ButtonOf(Object& element) {
  for (Object* o = &element; o; o = o->Parent()) {
    if (Button* b = o->GetComponent<Button>()) return b;
    if (o->GetComponent<Canvas>()) break;
  }
  return nullptr;
}

Button* EventSystem::Pressed() const {
  return pressed.Get();
}

Object* EventSystem::UnderPress() const {
  return underPress.Get();
}

void EventSystem::Process(const Input& input) {
  underPress.Reset();
  layersUnderPress = 0;
  clicked.clear();
  clickShortcuts(input);
  if (!input.PointerDown() && !input.PointerUp()) return;
  // A tap within one frame (down and up together) presses and releases in that order.
  Button* atPress = nullptr;  // the button of the front-most element under the press
  if (input.PointerDown()) {
    const auto& hits = RaycastAll(input.PointerDownPosition());
    for (const RaycastResult& hit : hits) layersUnderPress |= 1u << (hit.object->Layer() & 31);
    if (!hits.empty()) {
      underPress = hits.front().object->GetHandle();
      atPress = ButtonOf(*hits.front().object);
    }
    pressed = Handle<Button>(atPress && atPress->IsInteractable() ? atPress : nullptr);
  }
  if (input.PointerUp()) {
    Button* down = pressed.Get();
    pressed.Reset();
    // A release clicks only the button it was pressed on; with none pressed there is nothing
    // to look for. Released where it went down in the same frame, nothing has run since the
    // press was cast: its answer stands.
    if (!down) return;
    Button* atRelease = atPress;
    if (!input.PointerDown() || input.PointerPosition() != input.PointerDownPosition()) {
      const auto& hits = RaycastAll(input.PointerPosition());
      atRelease = hits.empty() ? nullptr : ButtonOf(*hits.front().object);
    }
    if (atRelease == down && down->IsInteractable()) click(*down);
  }
}

void EventSystem::click(Button& b) {
  clicked.push_back(Handle<Button>(&b));
  b.Click();
}

void EventSystem::clickShortcuts(const Input& input) {
  if (!input.RightDown() && !input.AnyKeyDown()) return;
  const World* rt = World::Current();
  if (!rt) return;
  rt->FindComponents(buttons);
  for (Button* b : buttons) {
    if (b->shortcuts.empty() || !b->IsInteractable() || !rt->RunsNow(*b)) continue;
    for (const std::string& name : b->shortcuts) {
      if (name == "MouseRight" ? input.RightDown() : input.KeyDown(name)) {
        click(*b);
        break;
      }
    }
  }
}

std::string PathOf(const Object& object) {
  std::vector<const Object*> chain;
  for (const Object* o = &object; o; o = o->Parent()) chain.push_back(o);
  std::string path;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!path.empty()) path += '/';
    path += (*it)->Name();
  }
  return path;
}

}  // namespace miro
