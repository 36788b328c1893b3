// The sound manager over its authored template: decibels, names, the start-up volumes from the
// settings store, the player's mute, the sounds' timing and their events.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/audio/AudioComponents.h"
#include "platform/core/EventLog.h"
#include "platform/store/Paths.h"
#include "platform/store/SettingsStore.h"
#include "support/TestRuntime.h"
#include "system/SoundManager.h"

namespace {

// Runs the manager on a temporary copy of the game content, with the data directory pointing
// inside it. Settings therefore last from one Start() to the next within a test, but do not reach
// other tests.
class SoundManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game.CopyGameContent();
    miro::DataDirectory::Set(game.Root() / "data");
  }
  // The data directory is global, so it is reset before the temporary folder's owner is destroyed.
  void TearDown() override { miro::DataDirectory::Set({}); }

  /// The manager from its template, after its first frame.
  SoundManager& Start() {
    // A second call acts as a new launch: it replaces both runtime and object, so use the
    // reference it returns, not an earlier one.
    runtime = std::make_unique<testing_support::TestRuntime>(game.Root());
    object = runtime->Spawn("Manager/SoundManager");
    runtime->Frames(1);
    return *object->GetComponent<SoundManager>();
  }
  float Parameter(const char* name) {
    // Far outside the -80 to 0 dB expected here, so a lookup that writes nothing cannot pass for a
    // level.
    float db = 1234;
    EXPECT_TRUE(object->GetComponent<miro::AudioMixer>()->GetFloat(name, db)) << name;
    return db;
  }
  // Call this before Start(): the file is written through a separate store, and the manager takes
  // its volumes from it at start-up.
  void Save(const std::string& key, float value) {
    miro::SettingsStore store(game.Root() / "data" / "settings.json");
    store.SetFloat(key, value);
    store.Save();
  }

  testing_support::TempAssets game;
  // Declared after game so that it is destroyed first, while the content it runs on is still
  // there.
  std::unique_ptr<testing_support::TestRuntime> runtime;
  miro::Object* object = nullptr;
};

TEST(SoundManagerDecibelTest, ConvertsAndClamps) {
  // The level is 20 * log10(volume): 0.5 gives -6.0206 and 0.1 gives -20. The floor of -80 is
  // reached at 0.0001 and also covers 0 and negatives, which have no finite logarithm; volumes
  // above 1 stop at 0.
  const std::vector<std::pair<float, float>> table = {
      {1, 0},          {0.5f, -6.0206f}, {0.1f, -20}, {0.01f, -40}, {0.0001f, -80},
      {0.00001f, -80}, {0, -80},         {2, 0},      {-1, -80}};
  for (const auto& [volume, decibel] : table) {
    EXPECT_NEAR(SoundManager::GetDecibelConversion(volume), decibel, 1e-3) << volume;
  }
  EXPECT_NEAR(SoundManager::DecibelConversion(2), 6.0206f, 1e-3)
      << "only the clamped form stops at 0";
}

TEST_F(SoundManagerTest, NamesAreTheKeysExactly) {
  SoundManager& sound = Start();
  for (const auto& [name, key] : miro::EnumNames<AudioKey>::values) {
    EXPECT_EQ(sound.ConvertAudioKey(std::string(name)), key) << name;
  }
  // Near misses: wrong case, a trailing space and an empty name must all fail, so the lookup
  // neither folds case nor trims.
  for (const char* wrong : {"bgm_title", "BGM_Result", "SE_Damage ", ""}) {
    try {
      sound.ConvertAudioKey(wrong);
      ADD_FAILURE() << wrong << " converted";
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()), std::string(wrong) + "のAudioKeyへの変換に失敗しました");
    }
  }
  EXPECT_THROW(sound.Play("bgm_title"), std::invalid_argument) << "and nothing is played";
  EXPECT_FALSE(sound.IsPlaying(AudioKey::BGM_Title));
}

TEST_F(SoundManagerTest, StartsAtFullVolumeWhenNothingIsSaved) {
  SoundManager& sound = Start();
  EXPECT_EQ(sound.SEVolum(), 1.0f);
  EXPECT_EQ(sound.BGMVolum(), 1.0f);
  EXPECT_EQ(Parameter("SEVolume"), 0.0f);
  EXPECT_EQ(Parameter("BGMVolume"), 0.0f);
  sound.SetSEVolum(0.5f);
  // No frame runs in between: a volume change reaches the mixer at once.
  EXPECT_NEAR(Parameter("SEVolume"), -6.0206f, 1e-3);
  EXPECT_EQ(sound.SEVolum(), 0.5f);
}

TEST_F(SoundManagerTest, StartsAtTheSavedVolumesAndMute) {
  Save("SEVolume", 0.25f);
  Save("BGMVolume", 3.0f);  // a damaged value is brought back into 0..1
  SoundManager& sound = Start();
  EXPECT_EQ(sound.SEVolum(), 0.25f);
  EXPECT_EQ(sound.BGMVolum(), 1.0f);
  // 20 * log10(0.25) is -12.041, so the saved volume has reached the mixer as well as the getter.
  EXPECT_NEAR(Parameter("SEVolume"), -12.041f, 1e-3);
  EXPECT_EQ(Parameter("BGMVolume"), 0.0f);

  sound.SetMute(true);
  EXPECT_EQ(Parameter("SEVolume"), -80.0f);
  EXPECT_EQ(Parameter("BGMVolume"), -80.0f);
  sound.SetBGMVolum(0.5f);
  EXPECT_EQ(Parameter("BGMVolume"), -80.0f) << "muted, a volume change is kept, not heard";
  sound.SaveSettingFile();

  SoundManager& again = Start();  // the next start of the game
  EXPECT_TRUE(again.Mute());
  EXPECT_EQ(again.BGMVolum(), 0.5f);
  EXPECT_EQ(Parameter("SEVolume"), -80.0f);
  again.SetMute(false);
  EXPECT_NEAR(Parameter("BGMVolume"), -6.0206f, 1e-3);
  // Unmuting restores each level from its kept volume: the effects return to the 0.25 saved before
  // the first start, the music to the 0.5 set while muted.
  EXPECT_NEAR(Parameter("SEVolume"), -12.041f, 1e-3);
}

TEST_F(SoundManagerTest, MusicAfterTheDelayEffectsAtOnceOverlapping) {
  SoundManager& sound = Start();
  std::ostringstream log;
  // The event log writes into the stream above, so the stream is declared first and outlives it.
  miro::EventLog events(miro::EventLog::ToStream(log));
  miro::EventLog::SetCurrent(&events);

  sound.Play(AudioKey::BGM_Title);
  // A sound counts as playing from the request on, even while the device has no voice for it yet.
  EXPECT_TRUE(sound.IsPlaying(AudioKey::BGM_Title));
  const auto& device = dynamic_cast<const miro::SilentAudioDevice&>((*runtime)->Audio().Device());
  // At 60 frames a second, 5 frames are about 0.083 s and 6 are 0.1 s, which puts the delay's end
  // on the sixth.
  runtime->Frames(5);
  EXPECT_TRUE(device.Gains().empty());
  runtime->Frames(1);
  EXPECT_EQ(device.Gains().size(), 1u) << "the music starts 0.1 s after it was asked for";

  sound.PlayOneShot(AudioKey::SE_Get_Rare);
  sound.PlayOneShot("SE_Get_Rare");
  // One voice of music plus two of the same effect, started once by key and once by name, with no
  // frame run since.
  EXPECT_EQ(device.Gains().size(), 3u) << "two quick rare pickups are both heard";
  sound.Stop(AudioKey::SE_Get_Rare);
  sound.AllStop();
  EXPECT_TRUE(device.Gains().empty());
  EXPECT_FALSE(sound.IsPlaying(AudioKey::BGM_Title));
  // The current log is a global pointer to a local object, so it is cleared before that object
  // goes out of scope.
  miro::EventLog::SetCurrent(nullptr);

  std::vector<std::string> seen;
  std::istringstream lines(log.str());
  for (std::string line; std::getline(lines, line);) {
    const auto j = nlohmann::json::parse(line);
    if (j["type"] == "sound")
      seen.push_back(j["action"].get<std::string>() + " " + j["key"].get<std::string>());
  }
  const size_t sounds = std::size(miro::EnumNames<AudioKey>::values);
  // Must stop the test on failure, since the next check takes the first four entries by iterator.
  ASSERT_GE(seen.size(), 4u + sounds);
  EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + 4),
            (std::vector<std::string>{"play BGM_Title", "oneshot SE_Get_Rare",
                                      "oneshot SE_Get_Rare", "stop SE_Get_Rare"}));
  // Four logged calls, then one stop per key from AllStop, including keys that were not playing:
  // with 10 keys, 14 entries.
  EXPECT_EQ(seen.size(), 4u + sounds) << "AllStop stops each sound";
}

TEST_F(SoundManagerTest, TheAuthoredSourcesMatchTheirKeys) {
  Start();
  for (const auto& [name, key] : miro::EnumNames<AudioKey>::values) {
    const miro::Object* child = object->Find(name);
    ASSERT_TRUE(child) << name;
    const auto* source = child->GetComponent<miro::AudioSource>();
    ASSERT_TRUE(source && source->Clip()) << name;
    // The name's prefix decides what is expected: BGM_ sounds loop, stream and use the BGM group;
    // the others do neither and use SE.
    const bool music = std::string_view(name).starts_with("BGM_");
    EXPECT_EQ(source->Clip()->name, name);
    EXPECT_EQ(source->Loop(), music) << name << ": music loops, effects do not";
    EXPECT_EQ(source->Streamed(), music) << name << ": music streams";
    EXPECT_EQ(source->Group(), music ? "BGM" : "SE") << name;
  }
}

}  // namespace
