#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"

namespace miro {

class Runtime;
class World;

/// A thing in the game world: a name, an active flag, a layer, a tag, a transform (a position,
/// scale and rotation relative to its parent) and its components. Objects form trees; the
/// runtime owns them all. Make them through the runtime, never with new.
class Object final {
 public:
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  ~Object();

  const std::string& Name() const { return name; }
  void SetName(std::string value) { name = std::move(value); }

  bool ActiveSelf() const { return active; }
  bool ActiveInHierarchy() const;
  /// Tells every object that some active flag or parent changed.
  static void HierarchyStateChanged();
  /// Activating an object for the first time runs OnCreate of its components.
  void SetActive(bool value);

  int Layer() const { return layer; }
  void SetLayer(int value) { layer = value; }
  const std::string& Tag() const { return tag; }
  void SetTag(std::string value) { tag = std::move(value); }
  bool CompareTag(std::string_view value) const { return tag == value; }

  // Transform. World values are derived from the parents on each call.
  Vec3 LocalPosition() const { return localPosition; }
  void SetLocalPosition(Vec3 value) { localPosition = value; }
  Vec2 LocalScale() const { return localScale; }
  void SetLocalScale(Vec2 value) { localScale = value; }
  /// Rotation about the view axis, in degrees, counter-clockwise.
  float LocalRotation() const { return localRotation; }
  void SetLocalRotation(float degrees) { localRotation = degrees; }
  Vec3 Position() const;
  void SetPosition(Vec3 world);
  Vec2 WorldScale() const;
  float WorldRotation() const;
  /// A point given in this object's space, in world space.
  Vec2 TransformPoint(Vec2 local) const;
  Vec2 InverseTransformPoint(Vec2 world) const;

  Object* Parent() const { return parent; }
  const std::vector<Object*>& Children() const { return children; }
  /// Moves this object under another (nullptr: top level), keeping its world position.
  void SetParent(Object* newParent);
  /// The first child with this name, or a path of names separated by '/'.
  Object* Find(std::string_view path) const;
  Object& Root();

  template <class T>
  T* GetComponent() const;
  template <class T>
  std::vector<T*> GetComponents() const;
  template <class T>
  T* GetComponentInChildren() const;  // this object first, then the children depth first
  template <class T, class... Args>
  T& AddComponent(Args&&... args);
  const std::vector<std::unique_ptr<Component>>& Components() const { return components; }

  /// Marked for removal at the end of the frame; it no longer receives hooks.
  bool IsDestroying() const { return destroying; }
  Handle<Object> GetHandle() { return Handle<Object>(this); }

  uint32_t SlotIndex() const { return slotIndex; }
  uint64_t SlotSerial() const { return slotSerial; }

  /// The world that owns this object (for its components: GetObject().GetWorld()).
  World& GetWorld() const { return world; }

 private:
  friend class Runtime;
  friend class Component;
  Object(World& world, std::string name);
  Component& attach(std::unique_ptr<Component> component);

  World& world;
  std::string name;
  bool active = true;
  // ActiveInHierarchy's answer, good while activeEpoch is the runtime-wide one: any change of
  // an active flag or of a parent moves that on.
  mutable bool activeInHierarchy = true;
  mutable uint64_t activeEpoch = 0;
  bool destroying = false;
  bool persistent = false;
  int layer = 0;
  std::string tag = "Untagged";
  Vec3 localPosition;
  Vec2 localScale{1, 1};
  float localRotation = 0;
  Object* parent = nullptr;
  std::vector<Object*> children;
  std::vector<std::unique_ptr<Component>> components;
  uint32_t slotIndex = 0;
  uint64_t slotSerial = 0;
};

namespace detail {
/// The component as a T, or nullptr. A type nothing derives from is told by its key alone.
template <class T>
T* ComponentAs(Component* c) {
  if constexpr (std::is_final_v<T>) {
    return c->TypeKey() == &kComponentKey<std::remove_cv_t<T>> ? static_cast<T*>(c) : nullptr;
  } else {
    return dynamic_cast<T*>(c);
  }
}
}  // namespace detail

template <class T>
T* Object::GetComponent() const {
  for (const auto& c : components) {
    if (T* t = detail::ComponentAs<T>(c.get())) return t;
  }
  return nullptr;
}

template <class T>
std::vector<T*> Object::GetComponents() const {
  std::vector<T*> found;
  for (const auto& c : components) {
    if (T* t = detail::ComponentAs<T>(c.get())) found.push_back(t);
  }
  return found;
}

template <class T>
T* Object::GetComponentInChildren() const {
  if (T* t = GetComponent<T>()) return t;
  for (Object* child : children) {
    if (T* t = child->GetComponentInChildren<T>()) return t;
  }
  return nullptr;
}

template <class T, class... Args>
T& Object::AddComponent(Args&&... args) {
  return static_cast<T&>(attach(MakeComponent<T>(std::forward<Args>(args)...)));
}

}  // namespace miro
