#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/core/Routine.h"

namespace miro {

class Object;
class FieldReader;
class ScreenDrawer;
class Collider;

/// What a contact event tells a component: the other collider and its object, for collisions
/// the contact's normal (pointing from this side to the other) and a contact point, and the
/// velocity of this side's body when the contact began, before the step resolved it (events
/// reach the game after the step, when a landing body has already stopped). For a trigger on
/// a body that hit something solid in this step or the one before, it is the velocity of that
/// hit: the physics finds the trigger's overlap only after the body has stopped.
struct Collision {
  Collider* collider = nullptr;
  Object* object = nullptr;
  Vec2 normal;
  Vec2 point;
  Vec2 velocity;
};

class Component;

namespace detail {
/// One per component type: its address tells the type apart with one comparison, where a
/// dynamic_cast compares type names.
template <class T>
inline constexpr char kComponentKey = 0;
}  // namespace detail

/// Makes a component of type T that knows its type's key: every component is made so
/// (Object::AddComponent, the registry's factories and copiers).
template <class T, class... Args>
std::unique_ptr<T> MakeComponent(Args&&... args);

/// Base of every component. A component belongs to one object and lives until that object is
/// removed. The hooks are called by the runtime in the frame order written in Runtime::RunFrame.
class Component {
 public:
  Component() = default;
  Component& operator=(const Component&) = delete;
  virtual ~Component();

  Object& GetObject() const { return *owner; }
  bool Enabled() const { return enabled; }
  void SetEnabled(bool value) {
    if (enabled == value) return;
    enabled = value;
    OnEnabledChanged();
  }

  /// Starts a routine owned by this component: its first stretch runs now, the rest once per
  /// frame. It is stopped when this component is destroyed.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(const RoutineHandle& routine);
  void StopAllRoutines();

  /// The type's registered name (its class name), or the C++ name when it is not registered.
  std::string_view TypeName() const;

  /// Reads the authored fields. Each component type lists its fields here, in one place.
  virtual void Describe(FieldReader& fields);

  /// The key of the component's own type (detail::kComponentKey).
  const void* TypeKey() const { return typeKey; }

  uint32_t SlotIndex() const { return slotIndex; }
  uint64_t SlotSerial() const { return slotSerial; }

 protected:
  /// Copies what Describe reads, for instances made from a template's component that was read
  /// once when the template loaded: nothing of the runtime's (object, slot, routines) comes along.
  Component(const Component& other) : enabled(other.enabled) {}

  /// Runs when the component is made (inside instantiation or scene loading, once its object
  /// tree and references are in place), or when its object first becomes active.
  virtual void OnCreate() {}
  /// Runs once before the first OnUpdate, at the start of the next frame's update phase.
  virtual void OnStart() {}
  virtual void OnUpdate() { lacks |= kLacksUpdate; }
  /// Runs at every fixed physics step, before the step.
  virtual void OnFixedUpdate() { lacks |= kLacksFixedUpdate; }
  /// Immediate-mode drawing in screen pixels, on top of everything else.
  virtual void OnDrawScreen(ScreenDrawer& drawer);
  /// Runs when the component is removed, at the end of the frame of its object's destruction.
  virtual void OnDestroy() {}
  virtual void OnEnabledChanged() {}

  // Contact events, dispatched after each physics step to the components of the collider's
  // object and, when different, of the object that holds its rigid body.
  virtual void OnCollisionEnter(const Collision&) {}
  virtual void OnCollisionExit(const Collision&) {}
  virtual void OnTriggerEnter(const Collision&) {}

 private:
  friend class Runtime;
  friend class Object;
  friend class PhysicsWorld;
  template <class T, class... Args>
  friend std::unique_ptr<T> MakeComponent(Args&&... args);
  Object* owner = nullptr;
  const void* typeKey = nullptr;
  // The every-frame hooks its type leaves as they are, learnt when the empty one first runs:
  // the runtime does not visit the component for them again.
  static constexpr uint8_t kLacksUpdate = 1;
  static constexpr uint8_t kLacksFixedUpdate = 2;
  static constexpr uint8_t kLacksDrawScreen = 4;
  uint8_t lacks = 0;
  uint32_t slotIndex = 0;
  uint64_t slotSerial = 0;
  size_t order = 0;  // place in the runtime's list of components
  bool enabled = true;
  bool created = false;
  bool started = false;
  std::vector<RoutineHandle> routines;
};

template <class T, class... Args>
std::unique_ptr<T> MakeComponent(Args&&... args) {
  auto made = std::make_unique<T>(std::forward<Args>(args)...);
  static_cast<Component&>(*made).typeKey = &detail::kComponentKey<T>;
  return made;
}

/// A handle to a component, typed by its concrete class.
template <class T>
Handle<T> HandleTo(T* component) {
  return Handle<T>(component);
}

}  // namespace miro
