/*
 * Checks particle effects over simulated time and the bounds placed on effect and animation data
 * when it is read. The fixture writes effect descriptions with fixed lifetimes and templates that
 * refer to them; Make() instantiates a template, and the tests step the runtime and look at the
 * live particles or at whether the object is still there. The expected counts rest on 60 frames a
 * second. The bounds tests need no runtime and call ReadValue() on parsed JSON directly.
 */
#include <gtest/gtest.h>

#include "platform/core/ContentError.h"
#include "platform/core/Object.h"
#include "platform/render/Animation.h"
#include "platform/render/Particles.h"
#include "support/TestRuntime.h"

namespace {

class ParticlesTest : public ::testing::Test {
 protected:
  ParticlesTest() {
    assets.WritePicture("spark.png");
    assets.Write("data/Burst.json", R"({"picture":"spark.png","burst":12,"duration":0.1,
        "lifetime":[0.5,0.5],"speed":[2,2],"angle":[90,90],"gravity":[0,-10],"size":[1,0],
        "colorStart":[1,1,1,1],"colorEnd":[1,0,0,0]})");
    assets.Write("data/Steady.json", R"({"rate":100,"duration":1,"lifetime":[0.2,0.2]})");
    assets.Write("data/Looping.json",
                 R"({"rate":50,"duration":0.5,"loop":true,"lifetime":[0.1,0.1]})");
    assets.Write("templates/Burst.json",
                 R"({"name":"Burst","components":[{"type":"ParticleEffect","effect":"Burst"}]})");
    assets.Write("templates/Kept.json", R"({"components":[{"type":"ParticleEffect","effect":"Burst",
        "removeWhenDone":false,"playOnCreate":false}]})");
    assets.Write("templates/Steady.json",
                 R"({"components":[{"type":"ParticleEffect","effect":"Steady"}]})");
    assets.Write("templates/Looping.json",
                 R"({"components":[{"type":"ParticleEffect","effect":"Looping"}]})");
  }
  // The returned reference ends with its object, and a one-shot effect removes that object by
  // itself, so the tests that wait for the end take a handle first.
  miro::ParticleEffect& Make(const char* name, miro::Vec3 at = {}) {
    auto t = rt->Templates().Load(name);
    return *rt->Instantiate(*t, at)->GetComponent<miro::ParticleEffect>();
  }
  testing_support::TempAssets assets;
  testing_support::TestRuntime rt{assets.Root()};
};

TEST_F(ParticlesTest, ABurstFliesFadesAndTheOneShotRemovesItself) {
  miro::ParticleEffect& e = Make("Burst", {3, 4, 0});
  // The burst is emitted on creation: the 12 particles are there, still at the effect's position,
  // before a frame has run.
  ASSERT_EQ(e.Particles().size(), 12u);
  EXPECT_EQ(e.Particles()[0].position, (miro::Vec2{3, 4}));
  miro::Handle<miro::Object> holder = e.GetObject().GetHandle();
  rt.Frames(15);  // a quarter second: up, slowing under gravity, half way through its life
  const auto& p = e.Particles()[0];
  EXPECT_NEAR(p.position.x, 3, 1e-4);
  // Without gravity 0.25 s at speed 2 would reach y 4.5; a pull of 10 takes off about 0.31, which
  // leaves roughly 4.19.
  EXPECT_GT(p.position.y, 4.1f);
  EXPECT_NEAR(e.SizeOf(p), 0.5f, 0.02f);
  EXPECT_NEAR(e.ColorOf(p).g, 0.5f, 0.02f);
  // 35 frames in total are about 0.58 s, past the lifetime of 0.5 s.
  rt.Frames(20);
  EXPECT_FALSE(holder);  // ended and its last particle gone
}

TEST_F(ParticlesTest, PlayRestartsAtTheNewPlace) {
  miro::ParticleEffect& e = Make("Kept");
  EXPECT_FALSE(e.IsPlaying());
  e.GetObject().SetPosition({1, 1, 0});
  e.Play();
  rt.Frames(5);
  e.GetObject().SetPosition({-5, 2, 0});
  // Only 5 frames have passed, so the first burst is still alive. A count of 12 and not 24 shows
  // that Play() drops the old particles before it emits new ones.
  e.Play();
  ASSERT_EQ(e.Particles().size(), 12u);
  EXPECT_EQ(e.Particles()[0].position, (miro::Vec2{-5, 2}));
  // One second is longer than the duration of 0.1 s plus the last lifetime of 0.5 s.
  rt.Frames(60);
  EXPECT_FALSE(e.IsPlaying());
  EXPECT_TRUE(e.GetObject().GetHandle());  // not one-shot: it stays for the next play
}

TEST_F(ParticlesTest, ASteadyRateEmitsOverItsDurationOnScaledTime) {
  rt->SetTimeScale(2);
  miro::ParticleEffect& e = Make("Steady");
  size_t most = 0;
  int frames = 0;
  miro::Handle<miro::Object> holder = e.GetObject().GetHandle();
  // The component is fetched anew through the handle on each pass because a frame may remove the
  // object. The limit of 200 ends the loop if the effect does not.
  while (holder && frames < 200) {
    most = std::max(most, holder->GetComponent<miro::ParticleEffect>()->Particles().size());
    rt.Frames(1);
    ++frames;
  }
  EXPECT_NEAR(most, 20, 4);    // 100 a second, each living 0.2 s
  // 1 s of emission and 0.2 s of lifetime make 1.2 scaled seconds; at time scale 2 a frame covers
  // 1/30 s, which gives 36 frames.
  EXPECT_NEAR(frames, 36, 3);  // one scaled second plus a last lifetime, at twice the speed
}

TEST_F(ParticlesTest, ALoopingEffectKeepsGoing) {
  miro::ParticleEffect& e = Make("Looping");
  miro::Handle<miro::Object> holder = e.GetObject().GetHandle();
  // Five seconds are ten times the duration, so particles still alive here come from repeated
  // rounds.
  rt.Frames(300);
  EXPECT_TRUE(e.IsPlaying());
  EXPECT_FALSE(e.Particles().empty());
  e.Stop();
  // 10 frames are about 0.17 s, longer than the 0.1 s the last particles have to live.
  rt.Frames(10);
  EXPECT_FALSE(holder);  // its last particles died: the one-shot goes
}

}  // namespace

namespace {

struct BoundCase {
  const char* name;
  const char* json;   // a description, or an animation pack when it has "animations"
  const char* field;  // the field the error names
};

class DataBoundsTest : public ::testing::TestWithParam<BoundCase> {};

// Counts, rates and sizes are checked when the file is read: a burst of 2147483647 would ask
// for 32 GB at every jump, an fps of 1e39 would loop for ever.
TEST_P(DataBoundsTest, AValueOutOfItsBoundsIsAnErrorNamingTheFileAndField) {
  const BoundCase c = GetParam();
  const nlohmann::json j = nlohmann::json::parse(c.json);
  // The file name given here is the one the error has to carry.
  const miro::FieldContext ctx{"Effect.json", "", nullptr, nullptr};
  try {
    if (j.contains("animations")) {
      miro::AnimationPack pack;
      miro::ReadValue(j, pack, ctx);
    } else {
      miro::ParticleDescription effect;
      miro::ReadValue(j, effect, ctx);
    }
    // Reached only if the value was accepted; FAIL() returns from the test, so a missing error
    // cannot pass.
    FAIL() << c.name;
  } catch (const miro::ContentError& e) {
    EXPECT_EQ(e.File(), "Effect.json");
    EXPECT_EQ(e.Field(), c.field) << e.what();
  }
}

// Each text holds one bad value, so the field named is unambiguous; in a pair or a list the path
// includes the index, as in size[1], where 0.1 is accepted and 1e9 is not. 1e39 fits the parser's
// double but is beyond the largest float. The function at the end makes the case name part of the
// test name, so names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, DataBoundsTest,
    ::testing::Values(
        BoundCase{"HugeBurst", R"({"burst":2147483647})", "burst"},
        BoundCase{"NegativeBurst", R"({"burst":-1})", "burst"},
        BoundCase{"HugeRate", R"({"rate":1e30})", "rate"},
        BoundCase{"RateTooLargeForAFloat", R"({"rate":1e39})", "rate"},
        BoundCase{"NegativeLifetime", R"({"lifetime":[-1,1]})", "lifetime[0]"},
        BoundCase{"EndlessDuration", R"({"duration":1e20})", "duration"},
        BoundCase{"HugeSize", R"({"size":[0.1,1e9]})", "size[1]"},
        BoundCase{"HugeFps", R"({"animations":[{"name":"Run","fps":1e39}]})", "animations[0].fps"},
        BoundCase{"ZeroFps", R"({"animations":[{"name":"Run","fps":0}]})", "animations[0].fps"},
        BoundCase{"NoFrames", R"({"animations":[{"name":"Run","frames":0}]})",
                  "animations[0].frames"},
        BoundCase{"KeyFrameFarOut",
                  R"({"animations":[{"tracks":[{"part":"a","keys":[{"frame":2147483647}]}]}]})",
                  "animations[0].tracks[0].keys[0].frame"},
        BoundCase{"NegativeKeyFrame",
                  R"({"animations":[{"tracks":[{"part":"a","keys":[{"frame":-2147483648}]}]}]})",
                  "animations[0].tracks[0].keys[0].frame"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ParticlesTest, AnEffectNeverKeepsMoreThanItsBoundAlive) {
  assets.Write("data/Flood.json",
               R"({"burst":10000,"rate":10000,"duration":100,"lifetime":[100,100]})");
  assets.Write("templates/Flood.json",
               R"({"components":[{"type":"ParticleEffect","effect":"Flood"}]})");
  miro::ParticleEffect& e = Make("Flood");
  // Half a second adds 5000 to the burst of 10000, and with a lifetime of 100 s none has died, so
  // 15000 particles would be alive without the bound.
  rt.Frames(30);
  EXPECT_EQ(e.Particles().size(), static_cast<size_t>(miro::ParticleDescription::kMaxParticles));
}

}  // namespace
