#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace miro {

class Input;
class ProjectSettings;
class Scheduler;

namespace detail {
/// One address per service type: the key a world finds a service by.
template <class S>
inline constexpr char kServiceKey = 0;
}  // namespace detail

/// The world objects live in, as the engine's folders see it from below the runtime: the hooks
/// objects and components call into their owner, the live components by type, the clock, the
/// input, the project settings, and the services the runtime runs for those folders (the physics
/// world, the audio system, the UI's event system and tweens, the screen), found by type so that
/// the world needs to know none of them. The runtime (platform/runtime/Runtime.h) is the world;
/// one is current at a time. A component reaches its own through GetObject().GetWorld().
class World {
 public:
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  /// The current world, or none (before the first runtime and after the last).
  static World* Current();

  /// Physics steps at this much scaled time.
  static constexpr float kFixedDeltaTime = 0.02f;

  /// Marks the object and its children; they are removed at the end of the frame.
  virtual void Destroy(Object& object) = 0;

  /// The live components of exactly this type on active objects, in creation order.
  template <class T>
  std::vector<T*> FindComponents() const {
    std::vector<T*> found;
    FindComponents(found);
    return found;
  }
  /// The same into a list the caller keeps, emptied first (no allocation once it is big enough).
  template <class T>
  void FindComponents(std::vector<T*>& into) const {
    into.clear();
    const std::vector<Component*>* all = ComponentsOfType(&detail::kComponentKey<T>);
    if (!all) return;
    for (Component* c : *all) {
      const Object& o = c->GetObject();
      if (!o.IsDestroying() && o.ActiveInHierarchy()) into.push_back(static_cast<T*>(c));
    }
  }
  /// The first of those, or none; builds no list (for lookups made every frame).
  template <class T>
  T* FindComponent() const {
    const std::vector<Component*>* all = ComponentsOfType(&detail::kComponentKey<T>);
    if (!all) return nullptr;
    for (Component* c : *all) {
      const Object& o = c->GetObject();
      if (!o.IsDestroying() && o.ActiveInHierarchy()) return static_cast<T*>(c);
    }
    return nullptr;
  }

  /// A service the runtime runs (PhysicsWorld, AudioSystem, EventSystem...), or none.
  template <class S>
  S* Find() const {
    return static_cast<S*>(FindService(&detail::kServiceKey<S>));
  }

  // The clock.
  virtual uint64_t FrameCount() const = 0;
  virtual double GameTime() const = 0;
  /// Scaled delta of this frame; during a fixed step, the fixed step.
  virtual float DeltaTime() const = 0;
  virtual float UnscaledDeltaTime() const = 0;
  virtual float TimeScale() const = 0;
  virtual void SetTimeScale(float value) = 0;
  /// Whether this component runs now: always, unless the game is paused and it is not under an
  /// object that keeps running while paused.
  virtual bool RunsNow(const Component& c) const = 0;

  virtual const std::filesystem::path& AssetRoot() const = 0;
  virtual const ProjectSettings& Settings() const = 0;
  virtual Input& GetInput() = 0;
  virtual Scheduler& Routines() = 0;
  /// Bad content that stopped loading something the game needs: logged, and kept (the first
  /// one) for the program to show and to end with.
  virtual void ReportContentError(const std::string& message) = 0;
  /// The registered name of a component type, or "" when it is not registered.
  virtual std::string_view TypeNameOf(const std::type_info& type) const = 0;

 protected:
  World() = default;
  virtual ~World() = default;
  /// Makes this world the current one (or, with nullptr, none).
  static void SetCurrent(World* world);

  /// Every component of a type (by its key), alive or not; none when there is no such list.
  virtual const std::vector<Component*>* ComponentsOfType(const void* key) const = 0;
  virtual void* FindService(const void* key) const = 0;

  // What objects tell their world.
  friend class Object;
  friend class Component;
  virtual void registerComponent(Object& owner, Component& component) = 0;
  /// Runs OnCreate of a component not yet created.
  virtual void create(Component& component) = 0;
  /// An object became active: its components not yet created are, down its tree.
  virtual void activated(Object& object) = 0;
  virtual void setParent(Object& child, Object* parent) = 0;
};

/// The clock, as game code reads it.
struct Time final {
  static float DeltaTime() { return World::Current()->DeltaTime(); }
  static double Now() { return World::Current()->GameTime(); }
  static float TimeScale() { return World::Current()->TimeScale(); }
  static void SetTimeScale(float v) { World::Current()->SetTimeScale(v); }
  static uint64_t FrameCount() { return World::Current()->FrameCount(); }
};

}  // namespace miro
