/*
 * Fills a component registry with the engine's own components from audio, physics, rendering,
 * runtime and UI, pairing each type with the name it is registered under.
 */
#include "platform/audio/AudioComponents.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/physics/Physics.h"
#include "platform/render/Animation.h"
#include "platform/render/Camera.h"
#include "platform/render/Particles.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TileMap.h"
#include "platform/runtime/Runtime.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace miro {

// Works only on the registry passed in and keeps no state of its own. The names are plain strings
// spelled like their classes, so renaming a class leaves its registered name as it was until the
// string is changed too.
void RegisterEngineComponents(ComponentRegistry& registry) {
  registry.Add<Camera>("Camera");
  registry.Add<SpriteRenderer>("SpriteRenderer");
  registry.Add<RigidBody>("RigidBody");
  registry.Add<BoxCollider>("BoxCollider");
  registry.Add<TileMap>("TileMap");
  registry.Add<Canvas>("Canvas");
  registry.Add<RectTransform>("RectTransform");
  registry.Add<Image>("Image");
  registry.Add<Text>("Text");
  registry.Add<Button>("Button");
  registry.Add<Mask>("Mask");
  registry.Add<Slider>("Slider");
  registry.Add<UpdateWhenPaused>("UpdateWhenPaused");
  registry.Add<AnimationRoot>("AnimationRoot");
  registry.Add<AnimationDrawManager>("AnimationDrawManager");
  registry.Add<ParticleEffect>("ParticleEffect");
  registry.Add<AudioMixer>("AudioMixer");
  registry.Add<AudioSource>("AudioSource");
}

}  // namespace miro
