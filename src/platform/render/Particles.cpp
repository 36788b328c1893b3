/*
 * Simulates particle effects: a description gives ranges, and each particle draws its own values
 * from them once, when it is spawned. Play clears the old particles and fires the burst; OnUpdate
 * then moves the living ones, drops the dead, emits new ones and ends or repeats the run. Size and
 * colour are not stored but worked out from a particle's age when asked for.
 */
#include "platform/render/Particles.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>

#include "platform/core/Object.h"
#include "platform/core/Random.h"
#include "platform/core/World.h"

namespace miro {

void ParticleDescription::Describe(FieldReader& f) {
  f.Picture("picture", picture);
  f.Field("burst", burst, 0, kMaxParticles);
  f.Field("rate", rate, 0, kMaxRate);
  f.Field("duration", duration, 0, kMaxSeconds);
  f.Field("loop", loop);
  f.Field("lifetime", lifetime, 0, kMaxSeconds);
  f.Field("speed", speed, -kMaxSpeed, kMaxSpeed);
  f.Field("angle", angle, -kMaxDegrees, kMaxDegrees);
  f.Field("spin", spin, -kMaxDegrees, kMaxDegrees);
  f.Field("gravity", gravity, -kMaxSpeed, kMaxSpeed);
  f.Field("size", size, 0, kMaxSize);
  f.Field("colorStart", colorStart);
  f.Field("colorEnd", colorEnd);
  f.Field("blend", blend);
  // Any other word falls back to alpha, so only these two values remain after reading.
  if (blend != "alpha" && blend != "add") blend = "alpha";
}

void ParticleEffect::Describe(FieldReader& f) {
  f.Field("effect", effect);
  f.Field("playOnCreate", playOnCreate);
  f.Field("removeWhenDone", removeWhenDone);
}

void ParticleEffect::OnCreate() {
  // Shared by all effects: each takes the next number as its seed, so effects created together do
  // not scatter alike.
  static std::atomic<unsigned> seed{1};
  random.seed(seed++);
  if (playOnCreate) Play();
}

float ParticleEffect::range(Vec2 r) {
  return r.x + (r.y - r.x) * UnitFloat(random);
}

void ParticleEffect::Play() {
  particles.clear();
  time = 0;
  owed = 0;
  emitting = effect.Get() != nullptr;
  if (emitting) spawn(effect->burst);
}

void ParticleEffect::spawn(int count) {
  const ParticleDescription& d = *effect.Get();
  const Vec2 at = GetObject().Position().xy();
  // However long it plays, an effect keeps at most kMaxParticles alive.
  count = std::min(count, ParticleDescription::kMaxParticles - static_cast<int>(particles.size()));
  for (int i = 0; i < count; ++i) {
    const float a = range(d.angle) * std::numbers::pi_v<float> / 180.0f;
    const float s = range(d.speed);
    particles.push_back({at,
                         {std::cos(a) * s, std::sin(a) * s},
                         0,
                         std::max(0.01f, range(d.lifetime)),
                         range({0, 360}),
                         range(d.spin)});
  }
}

void ParticleEffect::OnUpdate() {
  const ParticleDescription* d = effect.Get();
  if (!d) return;
  const float dt = Time::DeltaTime();
  for (Particle& p : particles) {
    p.age += dt;
    p.velocity = p.velocity + d->gravity * dt;
    p.position = p.position + p.velocity * dt;
    p.rotation += p.spin * dt;
  }
  // The dead go before new ones are emitted, which frees their places under the limit that spawn
  // keeps.
  std::erase_if(particles, [](const Particle& p) { return p.age >= p.lifetime; });
  if (emitting) {
    time += dt;
    // Bounded before the cast: a long frame at a high rate must not overflow the count.
    owed = std::min(owed + d->rate * dt, static_cast<float>(ParticleDescription::kMaxParticles));
    const int now = static_cast<int>(owed);
    // The fraction carries over: 30 a second at 0.05 s owes 1.5, so 1 starts now and 0.5 stays;
    // the next frame owes 2.0 and starts 2.
    owed -= static_cast<float>(now);
    spawn(now);
    if (time >= d->duration) {
      if (d->loop) {
        // Keeps the overrun so that loops do not drift: 1.02 s into a 1 s run leaves 0.02 s.
        time -= d->duration;
        spawn(d->burst);
      } else {
        emitting = false;
      }
    }
  }
  if (!IsPlaying() && removeWhenDone) GetObject().GetWorld().Destroy(GetObject());
}

float ParticleEffect::SizeOf(const Particle& p) const {
  const ParticleDescription* d = effect.Get();
  // The share of life stays below 1 for a living particle, and spawn's floor of 0.01 s keeps the
  // divisor above zero.
  return d ? Lerp(d->size.x, d->size.y, p.age / p.lifetime) : 0;
}

Color ParticleEffect::ColorOf(const Particle& p) const {
  const ParticleDescription* d = effect.Get();
  if (!d) return {};
  const float t = p.age / p.lifetime;
  return {Lerp(d->colorStart.r, d->colorEnd.r, t), Lerp(d->colorStart.g, d->colorEnd.g, t),
          Lerp(d->colorStart.b, d->colorEnd.b, t), Lerp(d->colorStart.a, d->colorEnd.a, t)};
}

}  // namespace miro
