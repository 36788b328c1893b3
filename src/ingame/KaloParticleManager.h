#pragma once

#include <array>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <utility>
#include <vector>

#include "frame/SingletonComponent.h"
#include "platform/core/Fields.h"
#include "platform/render/Animation.h"
#include "platform/render/Particles.h"

/// The effects the game plays; each name is also its template under "Particle/".
enum class ParticleType : int32_t {
  Boost_01 = 0,
  Craft_01 = 1,
  Damage_00 = 2,
  Default_01 = 3,
  ExtraBoost_01 = 4,
  Hubuki_01 = 5,
  Jump_00 = 6,
  ScoreUp_00 = 7,
  ScoreUp_01 = 8,
  ScoreUp_01a = 9
};

template <>
struct miro::EnumNames<ParticleType> {
  static constexpr std::pair<std::string_view, ParticleType> values[] = {
      {"Boost_01", ParticleType::Boost_01},
      {"Craft_01", ParticleType::Craft_01},
      {"Damage_00", ParticleType::Damage_00},
      {"Default_01", ParticleType::Default_01},
      {"ExtraBoost_01", ParticleType::ExtraBoost_01},
      {"Hubuki_01", ParticleType::Hubuki_01},
      {"Jump_00", ParticleType::Jump_00},
      {"ScoreUp_00", ParticleType::ScoreUp_00},
      {"ScoreUp_01", ParticleType::ScoreUp_01},
      {"ScoreUp_01a", ParticleType::ScoreUp_01a}};
};

std::string_view ParticleTypeName(ParticleType type);

/// Plays one-shot effects by name at a place, under a common particle root. Effects are kept
/// once made and played again when they have played out: the craft effect is made once per run,
/// the others as often as they play at the same time.
class KaloParticleManager final : public MIROLib::SingletonComponent<KaloParticleManager> {
 public:
  static constexpr std::string_view ResourcesPath = "Particle/";

  miro::ParticleEffect* IgnitionParticle(ParticleType type, miro::Vec2 position);
  miro::Object* ParticleRoot() const { return particleRoot.Get(); }

 protected:
  bool DontDestroyEnable() const override { return false; }
  void Initialize() override;

 private:
  miro::Handle<miro::Object> particleRoot;
  miro::Handle<miro::ParticleEffect> craftParticle;
  // By type: the effects made so far.
  std::array<std::vector<miro::Handle<miro::ParticleEffect>>,
             std::size(miro::EnumNames<ParticleType>::values)>
      played;
};

/// Holds the one draw manager that draws every sprite-part animation of the run.
class SpriteAnimationManager final : public MIROLib::SingletonComponent<SpriteAnimationManager> {
 public:
  miro::AnimationDrawManager* View() const { return view.Get(); }
  void Describe(miro::FieldReader& f) override { f.Field("view", view); }

 protected:
  bool DontDestroyEnable() const override { return false; }
  void Initialize() override;

 private:
  miro::Handle<miro::AnimationDrawManager> view;
};

/// Hands the shared draw manager to an animation root placed in a scene or template.
class SpriteAnimationInitializer final : public miro::Component {
 public:
  void Describe(miro::FieldReader& f) override { f.Field("root", root); }

 protected:
  void OnStart() override;

 private:
  miro::Handle<miro::AnimationRoot> root;
};
