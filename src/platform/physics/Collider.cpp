/*
 * Ties colliders to the physics world: they register on creation, leave on destruction and are
 * rebuilt when switched on or off. MakeShape builds the Box2D fixture, GetBounds reads its box
 * back in world units, and AttachedRigidBody finds the rigid body that holds the collider.
 */
#include "platform/physics/Collider.h"

#include <box2d/box2d.h>

#include "platform/core/Fields.h"
#include "platform/core/World.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/detail/Box2D.h"

namespace miro {
using namespace detail;

void Collider::Describe(FieldReader& f) {
  f.Field("offset", offset, -bounds::kCoordinate, bounds::kCoordinate);
  f.Means("cells from the object's point to the centre of its shape");
  f.Field("isTrigger", isTrigger);
  f.Means("true: not solid, it only notices what passes through it");
}

void BoxCollider::Describe(FieldReader& f) {
  Collider::Describe(f);
  f.Field("size", size, 0, bounds::kCoordinate);
  f.Means("cells wide and high");
}

void Collider::OnCreate() {
  PhysicsWorld::Current().add(*this);
}
void Collider::OnDestroy() {
  PhysicsWorld::Current().remove(*this);
}
void Collider::OnEnabledChanged() {
  if (miro::World::Current()) PhysicsWorld::Current().rebuild(*this);
}

RigidBody* Collider::AttachedRigidBody() const {
  // A null answer is kept too, so a collider without a rigid body does not climb the tree again
  // until the epoch changes.
  if (linkEpoch == bodyLinkEpoch) return linkedBody;
  linkedBody = nullptr;
  for (const Object* o = &GetObject(); o && !linkedBody; o = o->Parent()) {
    // A RigidBody without a Box2D body is passed over, and the search goes on to the parents.
    if (RigidBody* rb = o->GetComponent<RigidBody>(); rb && rb->body) linkedBody = rb;
  }
  linkEpoch = bodyLinkEpoch;
  return linkedBody;
}

Bounds Collider::GetBounds() const {
  if (!fixture) {
    // The offset is not added here: the point is the object's own position.
    const Vec2 p = GetObject().Position().xy();
    return {p, p};
  }
  b2AABB box = fixture->GetAABB(0);
  // The broad-phase box is fattened; compute the tight one from the shape.
  fixture->GetShape()->ComputeAABB(&box, fixture->GetBody()->GetTransform(), 0);
  // ComputeAABB grows a polygon's box by its radius, so that skin is taken off each side again.
  const float skin = fixture->GetShape()->m_radius;
  const PhysicsWorld& world = PhysicsWorld::Current();
  return {world.SteppedToWorld({box.lowerBound.x + skin, box.lowerBound.y + skin}),
          world.SteppedToWorld({box.upperBound.x - skin, box.upperBound.y - skin})};
}

b2Fixture* BoxCollider::MakeShape(b2Body& body, Vec2 center, Vec2 scale) {
  b2PolygonShape box;
  // Half sizes: a size of 2 at scale -3 gives 3, and a size of 0 gives 0.005 instead of a
  // degenerate polygon.
  const float hx = std::max(0.005f, std::abs(size.x * scale.x) / 2);
  const float hy = std::max(0.005f, std::abs(size.y * scale.y) / 2);
  box.SetAsBox(hx, hy, B2(center), 0);
  b2FixtureDef def;
  // A pointer to a local is enough, because CreateFixture clones the shape.
  def.shape = &box;
  def.density = 1;
  def.friction = 0;  // the runner slides along the ground; nothing relies on friction
  def.isSensor = isTrigger;
  def.userData.pointer = reinterpret_cast<uintptr_t>(static_cast<Collider*>(this));
  builtSize = size;
  return body.CreateFixture(&def);
}

}  // namespace miro
