/*
 * Ties a body's life to the component's and holds what game code asks of it, velocity, force or a
 * move target, until PhysicsWorld adds the body or syncs it before a step.
 */
#include "platform/physics/RigidBody.h"

#include <box2d/box2d.h>

#include "platform/core/Fields.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/detail/Box2D.h"

template <>
struct miro::EnumNames<miro::BodyType> {
  static constexpr std::pair<std::string_view, miro::BodyType> values[] = {
      {"Dynamic", miro::BodyType::Dynamic},
      {"Kinematic", miro::BodyType::Kinematic},
      {"Static", miro::BodyType::Static}};
};

namespace miro {
using namespace detail;

void RigidBody::Describe(FieldReader& f) {
  f.Field("bodyType", bodyType);
  f.Means("Dynamic: falls and is pushed; Kinematic: moves as its own code says; Static: stays");
  // kMinMass lies above zero; ApplyMass takes a mass of zero or less as 1.
  f.Field("mass", mass, kMinMass, kMaxMass);
  f.Means("how heavy it is: the same push moves a heavier body less");
  f.Field("gravityScale", gravityScale, -kMaxGravityScale, kMaxGravityScale);
  f.Means("times the world's gravity that pulls it (0: none)");
  f.Field("fixedRotation", fixedRotation);
  f.Means("true: it never tips over");
}

void RigidBody::OnCreate() {
  PhysicsWorld::Current().add(*this);
}
void RigidBody::OnDestroy() {
  PhysicsWorld::Current().remove(*this);
}

Vec2 RigidBody::Velocity() const {
  if (pendingVelocity) return *pendingVelocity;
  return body ? V2(body->GetLinearVelocity()) : Vec2{};
}

void RigidBody::SetVelocity(Vec2 v) {
  if (body) {
    body->SetLinearVelocity(B2(v));
    pendingVelocity.reset();
  } else {
    // Kept until PhysicsWorld::add creates the body and applies it; until then Velocity returns
    // this value.
    pendingVelocity = v;
  }
}

void RigidBody::AddForce(Vec2 force) {
  // Calls add up until syncBefore applies the sum and zeroes it: 300 then 600 act as 900 for one
  // step.
  pendingForce = pendingForce + force;
}

void RigidBody::MovePosition(Vec2 worldPosition) {
  // The last call before a step wins; syncBefore clears the target even if the body is not
  // kinematic, unless it is dynamic.
  moveTarget = worldPosition;
}

}  // namespace miro
