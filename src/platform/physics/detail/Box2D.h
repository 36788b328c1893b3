#pragma once

// The conversions between the engine's world and Box2D's that the physics' sources share.
#include <box2d/box2d.h>

#include <cmath>
#include <cstdint>
#include <numbers>

#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"

namespace miro::detail {

constexpr float kDegrees = 180.0f / std::numbers::pi_v<float>;

inline b2Vec2 B2(Vec2 v) {
  return {v.x, v.y};
}
inline Vec2 V2(b2Vec2 v) {
  return {v.x, v.y};
}

inline Vec2 Rotate(Vec2 v, float degrees) {
  if (degrees == 0) return v;
  const float r = degrees / kDegrees;
  return {v.x * std::cos(r) - v.y * std::sin(r), v.x * std::sin(r) + v.y * std::cos(r)};
}

inline Collider* ColliderOf(b2Fixture* f) {
  return reinterpret_cast<Collider*>(f->GetUserData().pointer);
}

inline b2BodyType ToB2(BodyType t) {
  switch (t) {
    case BodyType::Dynamic:
      return b2_dynamicBody;
    case BodyType::Kinematic:
      return b2_kinematicBody;
    case BodyType::Static:
      return b2_staticBody;
  }
  return b2_staticBody;
}

inline bool Near(Vec2 a, Vec2 b) {
  return std::abs(a.x - b.x) < 1e-6f && std::abs(a.y - b.y) < 1e-6f;
}

// Where a point of an object lies on the body of one of its ancestors, in body units: composed
// from the local transforms in between, so that it does not pick up the rounding of world
// positions far from the origin.
inline Vec2 OnBody(const Object& o, Vec2 point, const Object& bodyObject) {
  Vec2 p = point;
  for (const Object* at = &o; at != &bodyObject; at = at->Parent()) {
    if (!at) {  // not below the body after all: through world space
      const Vec2 w = o.TransformPoint(point) - bodyObject.Position().xy();
      return Rotate(w, -bodyObject.WorldRotation());
    }
    const Vec2 s = at->LocalScale();
    p = Rotate({p.x * s.x, p.y * s.y}, at->LocalRotation()) + at->LocalPosition().xy();
  }
  const Vec2 s = bodyObject.WorldScale();
  return {p.x * s.x, p.y * s.y};
}

// Bumped whenever a collider's rigid body may have changed: a body made or removed, an object
// moved under another parent. Colliders keep their answer while it stands.
inline uint64_t bodyLinkEpoch = 1;

// A body that moved with the origin is where its object is when they are this close: the two
// positions add up the same motion in different roundings.
inline constexpr float kWithOrigin = 1e-3f;
// Past this far from the world's origin, Box2D's coordinates are moved back, so that they keep
// their precision however long the scenery has scrolled.
inline constexpr double kRebase = 16;

inline bool Within(Vec2 a, Vec2 b, float d) {
  return std::abs(a.x - b.x) < d && std::abs(a.y - b.y) < d;
}

}  // namespace miro::detail
