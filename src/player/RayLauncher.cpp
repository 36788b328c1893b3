/*
 * Passes casts on to the current physics world and reduces a single hit to its collider, or
 * nullptr when nothing was hit. It also builds layer masks and tells whether a press is on a UI
 * button.
 */
#include "player/RayLauncher.h"

#include "platform/runtime/Runtime.h"
#include "platform/ui/EventSystem.h"

miro::Collider* RayLauncher::RayShot(miro::Vec2 startPos, miro::Vec2 dir, float distance,
                                     uint32_t layerMask, miro::Color) const {
  auto hit = miro::PhysicsWorld::Current().Raycast(startPos, dir, distance, layerMask);
  return hit ? hit->collider : nullptr;
}

miro::Collider* RayLauncher::CircleCast(miro::Vec2 startPos, float radius, miro::Vec2 dir,
                                        float distance, uint32_t layerMask) const {
  auto hit = miro::PhysicsWorld::Current().CircleCast(startPos, radius, dir, distance, layerMask);
  return hit ? hit->collider : nullptr;
}

// The cast fills the records inside the value that is returned, so no buffer is shared between
// calls.
RayLauncher::Hits RayLauncher::CircleCastAll(miro::Vec2 startPos, float radius, miro::Vec2 dir,
                                             float distance, uint32_t layerMask) const {
  Hits hits;
  miro::PhysicsWorld::Current().CircleCastNonAlloc(startPos, radius, dir, distance, hits.records,
                                                   layerMask);
  return hits;
}

bool RayLauncher::IsUiTouch() const {
  // The event system cast the press once, at the start of the frame; its answer is kept.
  miro::Runtime& rt = *miro::Runtime::Current();
  const auto layer = rt.Settings().LayerIndex("UIButton");
  // False when the project has no such layer; otherwise that layer's bit is tested.
  return layer && (rt.Ui().LayersUnderPress() & (1u << *layer)) != 0;
}

// Starts with all 32 layers and clears one bit per name: index 3 leaves 0xFFFFFFF7. Names without
// a layer change nothing.
uint32_t RayLauncher::MaskWithout(std::initializer_list<const char*> layers) {
  uint32_t mask = 0xFFFFFFFFu;
  for (const char* name : layers) {
    if (auto layer = miro::Runtime::Current()->Settings().LayerIndex(name)) mask &= ~(1u << *layer);
  }
  return mask;
}
