#pragma once

#include <random>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Fields.h"
#include "platform/core/Math.h"

namespace miro {

/// A particle effect as authored, a JSON data asset: a burst at the start and/or a steady rate
/// for `duration` seconds (repeating when `loop`), each particle living `lifetime` seconds
/// (a range), leaving at a speed and an angle (degrees, 0 to the right, ranges), pulled by
/// `gravity`, growing from size[0] to size[1] (world units) and shading from colorStart to
/// colorEnd over its life, drawn with `picture` and an "alpha" or "add" blend.
struct ParticleDescription {
  // The bounds of what an effect may ask for, checked when the file is read.
  static constexpr int kMaxParticles = 10000;  // a burst, and alive at once
  static constexpr float kMaxRate = 10000;     // a second
  static constexpr float kMaxSeconds = 3600;   // duration and lifetime
  static constexpr float kMaxSpeed = 10000;    // speed and gravity, world units a second
  static constexpr float kMaxDegrees = 36000;  // angle, and spin a second
  static constexpr float kMaxSize = 1000;      // world units

  std::string picture;
  int burst = 0;
  float rate = 0;
  float duration = 1;
  bool loop = false;
  Vec2 lifetime{1, 1};
  Vec2 speed{1, 1};
  Vec2 angle{0, 360};
  Vec2 spin{0, 0};  // degrees a second
  Vec2 gravity;
  Vec2 size{0.2f, 0.2f};
  Color colorStart;
  Color colorEnd{1, 1, 1, 0};
  std::string blend = "alpha";

  void Describe(FieldReader& f);
};

/// Plays a particle effect at its object's place, on scaled time. Play restarts it there. A
/// one-shot effect (`removeWhenDone`) removes its object once it has ended and its last
/// particle has died. Particles live in world space: moving the object later moves only where
/// new ones start.
class ParticleEffect final : public Component {
 public:
  struct Particle {
    Vec2 position;
    Vec2 velocity;
    float age = 0;
    float lifetime = 1;
    float rotation = 0;
    float spin = 0;
  };

  DataRef<ParticleDescription> effect;
  bool playOnCreate = true;
  bool removeWhenDone = true;

  void Describe(FieldReader& f) override;

  void Play();
  void Stop() { emitting = false; }
  /// Emitting, or particles still alive.
  bool IsPlaying() const { return emitting || !particles.empty(); }
  const std::vector<Particle>& Particles() const { return particles; }
  /// Size and colour of a particle at its age.
  float SizeOf(const Particle& p) const;
  Color ColorOf(const Particle& p) const;

 protected:
  void OnCreate() override;
  void OnUpdate() override;

 private:
  void spawn(int count);
  float range(Vec2 r);

  std::vector<Particle> particles;
  float time = 0;
  float owed = 0;  // fractional particles of the steady rate
  bool emitting = false;
  std::minstd_rand random;  // the effects' own: they do not draw from the game's generator
};

}  // namespace miro
