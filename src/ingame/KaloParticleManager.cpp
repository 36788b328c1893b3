/*
 * Plays one-shot effects, restarting finished ones where it can, and connects sprite-part
 * animations to the run's shared draw manager. Initialize makes the common root, readies a single
 * craft effect and reads the other templates ahead of use. IgnitionParticle reports the effect as
 * a game event, then restarts the craft effect or searches the list kept for the asked type,
 * adding to that list when none is free. Separately, SpriteAnimationInitializer fetches the draw
 * manager from SpriteAnimationManager when it starts.
 */
#include "ingame/KaloParticleManager.h"

#include "frame/GameEvents.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/runtime/Runtime.h"

std::string_view ParticleTypeName(ParticleType type) {
  return miro::EnumName(type);
}

void KaloParticleManager::Initialize() {
  miro::Runtime& rt = *miro::Runtime::Current();
  particleRoot = rt.CreateObject("ParticleRoot").GetHandle();
  auto craft = rt.Templates().Find(std::string(ResourcesPath) + "Craft_01");
  // Without the craft template the setup stops here: the other templates are not read ahead, and
  // asking for the craft effect gives null.
  if (!craft) {
    miro::Log::Error("Particle/Craft_01 がありません");
    return;
  }
  miro::Object* made = rt.Instantiate(*craft, miro::Vec3{}, particleRoot.Get());
  craftParticle =
      miro::Handle<miro::ParticleEffect>(made->GetComponentInChildren<miro::ParticleEffect>());
  // Reused at every craft: it must not remove itself when it ends.
  if (miro::ParticleEffect* effect = craftParticle.Get()) effect->removeWhenDone = false;
  made->SetActive(false);
  // Every effect's template read now, not at its first use in the middle of a run.
  for (const auto& [name, type] : miro::EnumNames<ParticleType>::values) {
    if (type != ParticleType::Craft_01)
      rt.Templates().Find(std::string(ResourcesPath) + std::string(name));
  }
}

miro::ParticleEffect* KaloParticleManager::IgnitionParticle(ParticleType type,
                                                            miro::Vec2 position) {
  miro::Runtime& rt = *miro::Runtime::Current();
  GameEvents::EmitParticle(ParticleTypeName(type), position.x, position.y);
  if (type == ParticleType::Craft_01) {
    miro::ParticleEffect* effect = craftParticle.Get();
    if (!effect) return nullptr;
    effect->GetObject().SetActive(true);
    effect->GetObject().SetPosition({position.x, position.y, 0});
    effect->Play();
    return effect;
  }
  // An effect of this kind that has played out is played again where it is wanted; one is made
  // only when all of them are still playing.
  const auto index = static_cast<size_t>(type);
  // A value outside the name table has no list and gives null, though its event has already gone
  // out.
  if (index >= played.size()) return nullptr;
  auto& kept = played[index];
  // Handles to effects that are gone are dropped first, so the loop below can use Get() without a
  // null check.
  std::erase_if(kept, [](const miro::Handle<miro::ParticleEffect>& h) { return !h.Get(); });
  for (const miro::Handle<miro::ParticleEffect>& h : kept) {
    miro::ParticleEffect* effect = h.Get();
    if (effect->IsPlaying()) continue;
    effect->GetObject().SetPosition({position.x, position.y, 0});
    effect->Play();
    return effect;
  }
  std::string name = std::string(ResourcesPath) + std::string(ParticleTypeName(type));
  auto t = rt.Templates().Find(name);
  if (!t) {
    miro::Log::Error(name + " がありません");
    return nullptr;
  }
  miro::Object* made =
      rt.Instantiate(*t, miro::Vec3{position.x, position.y, 0}, particleRoot.Get());
  miro::ParticleEffect* effect =
      made ? made->GetComponentInChildren<miro::ParticleEffect>() : nullptr;
  if (!effect) return nullptr;
  effect->removeWhenDone = false;
  // Three effects of one type at once leave three entries; a fourth call restarts a finished one,
  // or adds a fourth entry while all three still play.
  kept.push_back(miro::HandleTo(effect));
  return effect;
}

void SpriteAnimationManager::Initialize() {
  if (!view) {
    miro::Log::Error("AnimationDrawManagerが参照されていないのでSpriteAnimationの表示ができません");
  }
}

void SpriteAnimationInitializer::OnStart() {
  miro::AnimationRoot* r = root.Get();
  SpriteAnimationManager* manager = SpriteAnimationManager::GetInstance();
  if (r && manager) r->SetDrawManager(manager->View());
}
