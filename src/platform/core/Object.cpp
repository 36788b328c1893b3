/*
 * Works out an object's active state, its place in the world and its lookups by walking the object
 * tree. World transforms are computed afresh from the parents on each call, while the active state
 * is cached against a counter shared by all objects. Changes that concern more than the object
 * itself, such as activation, a new parent or an added component, are passed on to its World.
 */
#include "platform/core/Object.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "platform/core/World.h"

namespace miro {
namespace {
Vec2 Rotate(Vec2 v, float degrees) {
  if (degrees == 0) return v;
  const float r = degrees * std::numbers::pi_v<float> / 180.0f;
  const float c = std::cos(r);
  const float s = std::sin(r);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}
}  // namespace

Object::Object(World& w, std::string n) : world(w), name(std::move(n)) {}
Object::~Object() = default;

namespace {
// Starts past every object's own epoch (0), so that each works its answer out once.
uint64_t hierarchyEpoch = 1;
}  // namespace

void Object::HierarchyStateChanged() {
  // One step makes every object's cached answer stale at once, with no walk through the children.
  ++hierarchyEpoch;
}

bool Object::ActiveInHierarchy() const {
  // Asked for every component several times a frame: kept until a flag or a parent changes.
  if (activeEpoch == hierarchyEpoch) return activeInHierarchy;
  activeInHierarchy = active && (!parent || parent->ActiveInHierarchy());
  activeEpoch = hierarchyEpoch;
  return activeInHierarchy;
}

void Object::SetActive(bool value) {
  if (active == value) return;
  active = value;
  HierarchyStateChanged();
  // Must follow the step above, or ActiveInHierarchy could return the answer cached before the
  // change. Under an inactive parent nothing is activated yet.
  if (value && ActiveInHierarchy()) world.activated(*this);
}

Vec2 Object::WorldScale() const {
  Vec2 s = localScale;
  for (const Object* p = parent; p; p = p->parent)
    s = {s.x * p->localScale.x, s.y * p->localScale.y};
  return s;
}

float Object::WorldRotation() const {
  float r = localRotation;
  for (const Object* p = parent; p; p = p->parent) r += p->localRotation;
  return r;
}

Vec2 Object::TransformPoint(Vec2 local) const {
  Vec2 p = local;
  // Each level scales, then rotates, then moves. With scale (2, 2), rotation 90 and position (5,
  // 0), the point (1, 0) becomes (2, 0), then (0, 2), then (5, 2).
  for (const Object* o = this; o; o = o->parent) {
    p = Rotate({p.x * o->localScale.x, p.y * o->localScale.y}, o->localRotation);
    p = p + o->localPosition.xy();
  }
  return p;
}

Vec2 Object::InverseTransformPoint(Vec2 world) const {
  // Undone from the top of the tree down: the parent's space first, then this object's.
  Vec2 p = parent ? parent->InverseTransformPoint(world) : world;
  // The steps of TransformPoint in reverse: move back, rotate back, then divide by the scale.
  p = Rotate(p - localPosition.xy(), -localRotation);
  // A scale of 0 cannot be undone; that axis gives 0 instead of a division by zero.
  return {localScale.x != 0 ? p.x / localScale.x : 0, localScale.y != 0 ? p.y / localScale.y : 0};
}

Vec3 Object::Position() const {
  // localPosition is given in the parent's space, so this object's own scale and rotation play no
  // part in it.
  const Vec2 p = parent ? parent->TransformPoint(localPosition.xy()) : localPosition.xy();
  float z = localPosition.z;
  for (const Object* o = parent; o; o = o->parent) z += o->localPosition.z;
  return {p.x, p.y, z};
}

void Object::SetPosition(Vec3 world) {
  if (!parent) {
    localPosition = world;
    return;
  }
  const Vec2 p = parent->InverseTransformPoint(world.xy());
  // Depth is neither scaled nor rotated, only added up: a world z of 10 under a parent at 3 is
  // stored as 7.
  localPosition = {p.x, p.y, world.z - parent->Position().z};
}

void Object::SetParent(Object* newParent) {
  world.setParent(*this, newParent);
}

Object* Object::Find(std::string_view path) const {
  const Object* at = this;
  // An empty path gives this object itself, and a '/' at the end is ignored. Only the first child
  // of a name is followed, even if a later one of the same name holds the rest of the path.
  while (!path.empty()) {
    const auto slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    const Object* next = nullptr;
    for (const Object* child : at->children) {
      if (child->name == part) {
        next = child;
        break;
      }
    }
    if (!next) return nullptr;
    at = next;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return const_cast<Object*>(at);
}

Object& Object::Root() {
  Object* o = this;
  while (o->parent) o = o->parent;
  return *o;
}

Component& Object::attach(std::unique_ptr<Component> component) {
  // GetComponent tells final types apart by this key alone, so a component without one could not
  // be found.
  if (!component->TypeKey()) throw std::logic_error("a component was made without MakeComponent");
  // Taken before the move empties the pointer. The component itself stays put when the vector
  // grows.
  Component& c = *component;
  components.push_back(std::move(component));
  world.registerComponent(*this, c);
  if (ActiveInHierarchy() && !destroying) world.create(c);
  return c;
}

}  // namespace miro
