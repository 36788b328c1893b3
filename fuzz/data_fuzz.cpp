// Data assets read by their Describe: animation packs and particle descriptions. Any text is
// one or a ContentError; a value read must lie within the bounds the players of it rely on.
#include <cmath>

#include "FuzzSupport.h"
#include "platform/core/ContentError.h"
#include "platform/core/ContentJson.h"
#include "platform/core/Fields.h"
#include "platform/render/Animation.h"
#include "platform/render/Particles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = fuzz_support::Text(data, size);
  nlohmann::json j;
  try {
    j = miro::ParseContentJson(text, "fuzz.json");
  } catch (const miro::ContentError&) {
    return 0;
  }
  const miro::FieldContext ctx{"fuzz.json", "", nullptr, nullptr};
  try {
    miro::AnimationPack pack;
    miro::ReadValue(j, pack, ctx);
    for (const auto& clip : pack.animations) {
      if (!(clip.fps >= miro::AnimationPack::kMinFps && clip.fps <= miro::AnimationPack::kMaxFps) ||
          clip.frames < 1 || clip.frames > miro::AnimationPack::kMaxFrames) {
        fuzz_support::Finding("an animation out of bounds was read");
      }
    }
  } catch (const miro::ContentError&) {
  }
  try {
    miro::ParticleDescription effect;
    miro::ReadValue(j, effect, ctx);
    if (effect.burst < 0 || effect.burst > miro::ParticleDescription::kMaxParticles ||
        !std::isfinite(effect.rate) || effect.rate > miro::ParticleDescription::kMaxRate) {
      fuzz_support::Finding("a particle effect out of bounds was read");
    }
  } catch (const miro::ContentError&) {
  }
  return 0;
}
