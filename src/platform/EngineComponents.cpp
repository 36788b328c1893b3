/*
 * Binds the listed component classes to string names in the registry it is given. The class is a
 * template argument and the name a separate literal, so renaming a class leaves its registered
 * name as it was until the string is changed too.
 */
#include "platform/Animation.h"
#include "platform/Camera.h"
#include "platform/Particles.h"
#include "platform/Canvas.h"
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
  registry.Add<Canvas>("Canvas");
  registry.Add<RectTransform>("RectTransform");
  registry.Add<Image>("Image");
  registry.Add<AnimationRoot>("AnimationRoot");
  registry.Add<AnimationDrawManager>("AnimationDrawManager");
  registry.Add<ParticleEffect>("ParticleEffect");
}

}  // namespace miro
