#include "platform/Camera.h"
#include "platform/ComponentRegistry.h"
#include "platform/SpriteRenderer.h"

namespace miro {

void RegisterEngineComponents(ComponentRegistry& registry) {
  registry.Add<Camera>("Camera");
  registry.Add<SpriteRenderer>("SpriteRenderer");
}

}  // namespace miro
