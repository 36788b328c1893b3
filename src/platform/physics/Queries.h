#pragma once

#include "platform/core/Math.h"

namespace miro {

class Collider;

/// A hit of a query.
struct RaycastHit {
  Vec2 point;
  Vec2 normal;
  float distance = 0;
  float fraction = 0;
  Vec2 centroid;  // where the cast shape's centre was at the hit
  Collider* collider = nullptr;
};

}  // namespace miro
