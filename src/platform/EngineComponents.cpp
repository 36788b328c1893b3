#include "platform/Camera.h"
#include "platform/ComponentRegistry.h"
#include "platform/Physics.h"
#include "platform/SpriteRenderer.h"
#include "platform/TileMap.h"

namespace miro {

void RegisterEngineComponents(ComponentRegistry& registry) {
  registry.Add<Camera>("Camera");
  registry.Add<SpriteRenderer>("SpriteRenderer");
  registry.Add<RigidBody>("RigidBody");
  registry.Add<BoxCollider>("BoxCollider");
  registry.Add<TileMap>("TileMap");
}

}  // namespace miro
