#pragma once

#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Queries.h"
#include "platform/physics/RigidBody.h"

class b2Body;
class b2Fixture;
class b2World;
struct b2Vec2;

namespace miro {

class World;

/// The physics world of a runtime (a service of its World): steps Box2D at each fixed step and
/// answers queries.
/// Queries report trigger colliders and colliders that already overlap the start (at distance 0).
class PhysicsWorld final {
 public:
  static constexpr float kGravity = -9.81f;

  explicit PhysicsWorld(miro::World& owner);
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  static PhysicsWorld& Current();
  /// Tells every collider that the object trees changed shape (an object moved under another
  /// parent), so that each looks for its rigid body again.
  static void HierarchyChanged();

  /// Code moved the scenery by `delta` in the world (the scrolling ground, every frame). Box2D
  /// then keeps every body that moved along with it where it is, and moves the few that did not
  /// (the character, the zones at the screen's edges) the other way: the same contacts and the
  /// same physics, without moving the scenery's every collider through the broad phase.
  void MoveOrigin(Vec2 delta);

  /// One step, in order: sync transforms to bodies, step, sync dynamic bodies back, dispatch
  /// the buffered contact and trigger events.
  void Step();

  std::optional<RaycastHit> Raycast(Vec2 origin, Vec2 direction, float distance,
                                    uint32_t layerMask = 0xFFFFFFFFu);
  std::optional<RaycastHit> CircleCast(Vec2 origin, float radius, Vec2 direction, float distance,
                                       uint32_t layerMask = 0xFFFFFFFFu);
  /// Fills at most results.size() hits, nearest first; returns how many.
  int CircleCastNonAlloc(Vec2 origin, float radius, Vec2 direction, float distance,
                         std::span<RaycastHit> results, uint32_t layerMask = 0xFFFFFFFFu);

  b2World& World() { return *world; }
  size_t BodyCount() const;
  /// No body and no collider is in it.
  bool Empty() const { return bodies.empty() && colliders.empty() && BodyCount() == 0; }

 private:
  friend class RigidBody;
  friend class Collider;
  friend class BoxCollider;
  struct Listener;
  struct Filter;
  struct Event {
    enum class Kind { Enter, Exit, Trigger } kind;
    Handle<Component> a;  // colliders, by handle: either may be gone by dispatch
    Handle<Component> b;
    Vec2 normal;  // from a to b
    Vec2 point;
    Vec2 velocityA;  // of each side's body when the contact began
    Vec2 velocityB;
  };

  void add(RigidBody& body);
  void remove(RigidBody& body);
  void add(Collider& collider);
  void remove(Collider& collider);
  void rebuild(Collider& collider);
  void dropFixture(Collider& collider);
  void syncBefore();
  // Box2D's coordinates are the world's, less the origin.
  b2Vec2 ToBox2D(Vec2 world) const;
  Vec2 ToBox2DV(Vec2 world) const;
  Vec2 ToWorld(const b2Vec2& box2d) const;
  // The same as of the last step. Between steps the game asks about Box2D's world as that
  // step left it: the bodies that did not move with the scenery are where the step put them
  // relative to that origin, not to the one the scenery has moved on to since.
  Vec2 SteppedToBox2D(Vec2 world) const;
  Vec2 SteppedToWorld(const b2Vec2& box2d) const;
  void syncAfter();
  void dispatch();
  /// The velocity a contact event tells for one side's body (see Collision::velocity).
  Vec2 contactVelocity(b2Body& body, bool trigger, bool begin);
  void deliver(Collider& self, const Collision& what, Event::Kind kind);
  bool accepts(const Collider& c, uint32_t mask) const;
  /// The hits of a cast, nearest first, in a buffer that the next cast reuses.
  const std::vector<RaycastHit>& sweep(Vec2 origin, float radius, Vec2 direction, float distance,
                                       uint32_t mask);

  miro::World& owner;
  std::unique_ptr<b2World> world;
  std::unique_ptr<Listener> listener;
  std::unique_ptr<Filter> filter;
  std::vector<RigidBody*> bodies;
  std::vector<Collider*> colliders;
  std::vector<Event> events;
  std::vector<Event> dispatching;
  std::vector<b2Fixture*> found;  // the queries' buffers, kept from cast to cast
  std::vector<RaycastHit> hits;
  struct Origin {
    double x = 0;
    double y = 0;
    bool operator==(const Origin&) const = default;
  };
  Origin b2Origin;       // where Box2D's (0, 0) is in the world
  Origin steppedOrigin;  // b2Origin at the last step
  uint64_t stepCount = 0;
};

}  // namespace miro
