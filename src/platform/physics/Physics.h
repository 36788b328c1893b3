#pragma once

#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

class b2Body;
class b2Fixture;
class b2World;
struct b2Vec2;

namespace miro {

class Runtime;
class PhysicsWorld;

enum class BodyType { Dynamic, Kinematic, Static };

/// An axis-aligned box in world units.
struct Bounds {
  Vec2 min;
  Vec2 max;
  Vec2 Center() const { return (min + max) * 0.5f; }
  Vec2 Size() const { return max - min; }
};

/// A rigid body over Box2D. Colliders on this object and its children (down to the next body)
/// belong to it. Dynamic bodies move by physics and write their pose back to the object; the
/// others jump to their object before each step.
class RigidBody final : public Component {
 public:
  static constexpr float kMinMass = 0.001f;
  static constexpr float kMaxMass = 1e6f;
  static constexpr float kMaxGravityScale = 1000;

  explicit RigidBody(BodyType type = BodyType::Dynamic) : bodyType(type) {}

  BodyType bodyType = BodyType::Dynamic;
  float mass = 1;
  float gravityScale = 1;
  bool fixedRotation = false;

  void Describe(FieldReader& f) override;

  Vec2 Velocity() const;
  void SetVelocity(Vec2 v);
  /// Force mode: the force acts during the next physics step only (a force of 900 on a body of
  /// mass 1 for one 0.02 s step adds 18 units/s).
  void AddForce(Vec2 force);
  /// For a kinematic body: it travels to this world position during the next physics step, at
  /// the velocity that takes it there, so that what rests on it is carried (a moving platform);
  /// its object follows after the step. Call it before each step it should move in.
  void MovePosition(Vec2 worldPosition);

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  friend class PhysicsWorld;
  friend class Collider;
  b2Body* body = nullptr;
  Vec2 pendingForce;
  std::optional<Vec2> pendingVelocity;
  std::optional<Vec2> moveTarget;  // MovePosition's, for the next step
  bool moving = false;             // moved by MovePosition in the step under way
  Vec2 lastWritten;                // the position written back after the last step
  bool written = false;
  Vec2 stepFrom;            // the body's position in Box2D when the last step began
  Vec2 stepFromWorld;       // and the object's then
  Vec2 impactVelocity;      // the velocity when its last solid contact began
  uint64_t impactStep = 0;  // and the physics step it began in (from 1; 0: none yet)
};

/// Base of the colliders. A collider belongs to its nearest ancestor's rigid body (its own
/// object's included), or to a static body of its own. Enabling and disabling act at once.
class Collider : public Component {
 public:
  Vec2 offset;
  bool isTrigger = false;

  void Describe(FieldReader& f) override;
  /// The world box around the collider's shape; empty bounds at its position when it has none.
  Bounds GetBounds() const;
  /// The rigid body this collider belongs to; nullptr when it has a static body of its own.
  /// Kept from the last look until a body comes or goes or an object changes its parent.
  RigidBody* AttachedRigidBody() const;

 protected:
  void OnCreate() override;
  void OnDestroy() override;
  void OnEnabledChanged() override;
  /// Adds the shape to the body at the centre (in body space); returns the fixture.
  virtual b2Fixture* MakeShape(b2Body& body, Vec2 localCenter, Vec2 scale) = 0;
  /// Whether the authored shape changed since the fixture was made.
  virtual bool ShapeChanged() const { return offset != builtOffset || isTrigger != builtTrigger; }

 private:
  friend class PhysicsWorld;
  b2Fixture* fixture = nullptr;
  b2Body* ownBody = nullptr;  // static body when no rigid body holds the collider
  b2Body* attachedTo = nullptr;
  Vec2 builtCenter;  // local centre on its body when the fixture was made
  Vec2 builtScale;
  Vec2 builtOffset;
  bool builtTrigger = false;
  mutable RigidBody* linkedBody = nullptr;  // AttachedRigidBody's answer at linkEpoch
  mutable uint64_t linkEpoch = 0;
};

/// A box collider: `size` in the object's units, centred at `offset`.
class BoxCollider final : public Collider {
 public:
  Vec2 size{1, 1};
  void Describe(FieldReader& f) override;

 protected:
  b2Fixture* MakeShape(b2Body& body, Vec2 localCenter, Vec2 scale) override;
  bool ShapeChanged() const override { return Collider::ShapeChanged() || size != builtSize; }

 private:
  Vec2 builtSize;
};

/// A hit of a query.
struct RaycastHit {
  Vec2 point;
  Vec2 normal;
  float distance = 0;
  float fraction = 0;
  Vec2 centroid;  // where the cast shape's centre was at the hit
  Collider* collider = nullptr;
};

/// The physics world of a runtime: steps Box2D at each fixed step and answers queries.
/// Queries report trigger colliders and colliders that already overlap the start (at distance 0).
class PhysicsWorld final {
 public:
  static constexpr float kGravity = -9.81f;

  explicit PhysicsWorld(Runtime& runtime);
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

  Runtime& runtime;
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
