#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"

class b2Body;
class b2Fixture;

namespace miro {

class PhysicsWorld;
class RigidBody;

/// An axis-aligned box in world units.
struct Bounds {
  Vec2 min;
  Vec2 max;
  Vec2 Center() const { return (min + max) * 0.5f; }
  Vec2 Size() const { return max - min; }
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

}  // namespace miro
