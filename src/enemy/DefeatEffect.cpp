/*
 * Makes the effect template, if one is set, under the particle manager's root and then moves it to
 * the owner's position.
 */
#include "enemy/DefeatEffect.h"

#include "ingame/KaloParticleManager.h"
#include "platform/core/Object.h"
#include "platform/runtime/Runtime.h"

void DefeatEffect::Play() const {
  if (!effectPrefab) return;
  miro::Runtime& rt = *miro::Runtime::Current();
  KaloParticleManager* particles = KaloParticleManager::GetInstance();
  miro::Object* parent = particles ? particles->ParticleRoot() : nullptr;
  if (miro::Object* made = rt.Instantiate(*effectPrefab.Get(), parent))
    made->SetPosition(GetObject().Position());
}
