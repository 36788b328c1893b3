#include "platform/physics/Queries.h"

#include <box2d/b2_distance.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/detail/Box2D.h"

// The queries of the physics world: ray and circle casts over Box2D, which has no world shape
// cast of its own (an AABB query over the swept area, then b2ShapeCast / b2TestOverlap per
// fixture).
namespace miro {
using namespace detail;

bool PhysicsWorld::accepts(const Collider& c, uint32_t mask) const {
  const Object& o = c.GetObject();
  return c.fixture && c.Enabled() && o.ActiveInHierarchy() && !o.IsDestroying() &&
         ((mask >> static_cast<uint32_t>(o.Layer())) & 1u);
}

std::optional<RaycastHit> PhysicsWorld::Raycast(Vec2 origin, Vec2 direction, float distance,
                                                uint32_t mask) {
  const auto& hit = sweep(origin, 0, direction, distance, mask);
  if (hit.empty()) return std::nullopt;
  return hit.front();
}

std::optional<RaycastHit> PhysicsWorld::CircleCast(Vec2 origin, float radius, Vec2 direction,
                                                   float distance, uint32_t mask) {
  const auto& hit = sweep(origin, radius, direction, distance, mask);
  if (hit.empty()) return std::nullopt;
  return hit.front();
}

int PhysicsWorld::CircleCastNonAlloc(Vec2 origin, float radius, Vec2 direction, float distance,
                                     std::span<RaycastHit> results, uint32_t mask) {
  const auto& hit = sweep(origin, radius, direction, distance, mask);
  const size_t n = std::min(hit.size(), results.size());
  std::copy_n(hit.begin(), n, results.begin());
  return static_cast<int>(n);
}

const std::vector<RaycastHit>& PhysicsWorld::sweep(Vec2 origin, float radius, Vec2 direction,
                                                   float distance, uint32_t mask) {
  // Box2D 2.4 has no world shape cast: query the box around the swept circle, then test each
  // fixture for overlap at the start (distance 0) or cast the circle against it.
  const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y);
  const Vec2 dir = length > 0 ? direction * (1 / length) : Vec2{};
  const float travel = length > 0 ? std::max(0.0f, distance) : 0.0f;
  const Vec2 from = SteppedToBox2D(origin);  // in Box2D's coordinates
  const Vec2 end = from + dir * travel;
  const float r = std::max(radius, 0.0f);

  struct Query final : b2QueryCallback {
    explicit Query(std::vector<b2Fixture*>& f) : found(f) {}
    bool ReportFixture(b2Fixture* f) override {
      found.push_back(f);
      return true;
    }
    std::vector<b2Fixture*>& found;
  } query(found);
  found.clear();
  b2AABB box;
  box.lowerBound = {std::min(from.x, end.x) - r - 0.01f, std::min(from.y, end.y) - r - 0.01f};
  box.upperBound = {std::max(from.x, end.x) + r + 0.01f, std::max(from.y, end.y) + r + 0.01f};
  world->QueryAABB(&query, box);

  b2CircleShape circle;
  // A ray is a circle too small to matter.
  circle.m_radius = r > 0 ? r : 1e-4f;
  const b2Transform start(B2(from), b2Rot(0));
  hits.clear();
  for (b2Fixture* f : found) {
    Collider* c = ColliderOf(f);
    if (!c || !accepts(*c, mask)) continue;
    const b2Transform& xf = f->GetBody()->GetTransform();
    const b2Shape* shape = f->GetShape();
    std::optional<RaycastHit> best;
    for (int32 child = 0; child < shape->GetChildCount(); ++child) {
      if (b2TestOverlap(&circle, 0, shape, child, start, xf)) {
        best = RaycastHit{origin, dir * -1.0f, 0, 0, origin, c};
        break;
      }
      if (travel <= 0) continue;
      b2ShapeCastInput in;
      in.proxyA.Set(shape, child);
      in.proxyB.Set(&circle, 0);
      in.transformA = xf;
      in.transformB = start;
      in.translationB = B2(dir * travel);
      b2ShapeCastOutput out;
      if (b2ShapeCast(&out, &in) && out.lambda <= 1) {
        const float d = out.lambda * travel;
        if (!best || d < best->distance) {
          best = RaycastHit{
              SteppedToWorld(out.point), V2(out.normal), d, out.lambda, origin + dir * d, c};
        }
      }
    }
    if (best) hits.push_back(*best);
  }
  // Nearest first, ties in the order found; an insertion sort, which needs no buffer of its own
  // (a cast meets a handful of colliders).
  for (size_t i = 1; i < hits.size(); ++i) {
    for (size_t j = i; j > 0 && hits[j].distance < hits[j - 1].distance; --j)
      std::swap(hits[j], hits[j - 1]);
  }
  return hits;
}

}  // namespace miro
