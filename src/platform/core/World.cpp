/*
 * Keeps the process-wide current World pointer, null until SetCurrent gives one.
 */
#include "platform/core/World.h"

namespace miro {
namespace {
World* current = nullptr;
}  // namespace

World* World::Current() {
  return current;
}

void World::SetCurrent(World* world) {
  current = world;
}

}  // namespace miro
