#pragma once

#include <optional>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

class b2Body;

namespace miro {

class PhysicsWorld;
class Collider;

enum class BodyType { Dynamic, Kinematic, Static };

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

}  // namespace miro
