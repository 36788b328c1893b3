// The mixer's timing, gains and groups on the silent device, the clip reader's errors, and the
// SDL_mixer device on SDL's file-writing driver.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "platform/audio/AudioComponents.h"
#include "platform/audio/MixerAudioDevice.h"
#include "platform/audio/detail/AudioSystem.h"
#include "platform/core/ContentError.h"
#include "platform/core/Object.h"
#include "support/TestRuntime.h"

namespace {

using miro::AudioMixer;
using miro::AudioSource;
using miro::SilentAudioDevice;

// Delays and clip lengths turn into frame counts through this step: 0.1 s is six frames, 1 s is
// sixty.
constexpr double kFrame = 1.0 / 60.0;

// Builds a small asset folder with four real clips and one template, then spawns it, so a test
// drives sources through the mixer and reads the result from the silent device. Time moves by the
// frames a test asks for, so real time plays no part.
class AudioTest : public ::testing::Test {
 protected:
  AudioTest() {
    // The clips have to be in place before the spawn below, because a source whose sound file is
    // missing makes the template fail to load.
    for (const char* name : {"SE_Transition", "SE_Get_Rare", "BGM_Title", "BGM_Resut"}) {
      // copy_file does not create folders, and creating one that exists already is no error, so
      // repeating this for each clip does no harm.
      std::filesystem::create_directories(assets.Root() / "sounds");
      std::filesystem::copy_file(
          std::filesystem::path(MIRO_ASSET_DIR) / "sounds" / (std::string(name) + ".ogg"),
          assets.Root() / "sounds" / (std::string(name) + ".ogg"));
    }
    // The tests rest on these values: Rare plays at half volume in a group at 0 dB, the BGM group
    // starts at -6 dB, Title loops while Result does not, and BGM_Resut is listed as a variant so
    // that Title may cross-fade to it.
    assets.Write("templates/Sound.json", R"({"name":"Sound","components":[
        {"type":"AudioMixer","groups":[{"name":"SE","volumeParameter":"SEVolume"},
                                       {"name":"BGM","volumeParameter":"BGMVolume","volume":-6}]}],
      "children":[
        {"name":"Click","components":[{"type":"AudioSource","clip":"SE_Transition","output":"#AudioMixer","group":"SE"}]},
        {"name":"Rare","components":[{"type":"AudioSource","clip":"SE_Get_Rare","output":"#AudioMixer","group":"SE",
                                      "volume":0.5}]},
        {"name":"Title","components":[{"type":"AudioSource","clip":"BGM_Title","output":"#AudioMixer","group":"BGM",
                                       "loop":true,"stream":true,"variants":["BGM_Resut"]}]},
        {"name":"Result","components":[{"type":"AudioSource","clip":"BGM_Resut","output":"#AudioMixer","group":"BGM",
                                        "stream":true}]}]})");
    runtime = std::make_unique<testing_support::TestRuntime>(assets.Root());
    root = runtime->Spawn("Sound");
  }

  // Both the child and its component are dereferenced unchecked, so the name has to be one of the
  // children in the template above.
  AudioSource& Source(const char* name) { return *root->Find(name)->GetComponent<AudioSource>(); }
  AudioMixer& Mixer() { return *root->GetComponent<AudioMixer>(); }
  const SilentAudioDevice& Device() {
    // A cast to a reference throws std::bad_cast if the runtime holds another kind of device, so a
    // wrong setup cannot pass unnoticed.
    return dynamic_cast<const SilentAudioDevice&>((*runtime)->Audio().Device());
  }
  void Frames(int n) { runtime->Frames(n, kFrame); }
  /// The gains of the voices that sound now, in start order.
  std::vector<float> Gains() {
    // Tests index into this copy: after Rare and then Title have started, [0] is Rare and [1] is
    // Title.
    std::vector<float> g;
    for (const auto& [id, gain] : Device().Gains()) g.push_back(gain);
    return g;
  }
  // Rounds up to the frame in which that time has passed: 0.41 s is 24.6 frames and gives 25. The
  // small subtraction keeps a product that lands a hair above a whole number, such as
  // 24.0000000001, from costing an extra frame.
  static int FramesOf(double seconds) { return static_cast<int>(std::ceil(seconds * 60 - 1e-6)); }

  // Declared before the runtime, so it is destroyed after it and the files outlast whatever reads
  // them.
  testing_support::TempAssets assets;
  std::unique_ptr<testing_support::TestRuntime> runtime;
  // A plain pointer to what the runtime spawned; the fixture does not delete it.
  miro::Object* root = nullptr;
};

TEST_F(AudioTest, ADelayedStartComesAtItsFrameAndTheClipEndsAtItsLength) {
  AudioSource& click = Source("Click");
  const double length = click.Clip()->length;
  // Stops here if the clip is not the short one the test was written for.
  ASSERT_NEAR(length, 0.4, 0.01);
  click.PlayDelayed(0.1);
  EXPECT_TRUE(click.IsPlaying()) << "a sound waiting out its delay counts as playing";
  Frames(5);
  EXPECT_TRUE(Device().Gains().empty()) << "nothing sounds before 0.1 s";
  Frames(1);
  EXPECT_EQ(Device().Gains().size(), 1u) << "six frames of 1/60 s reach the delay";
  // The clip's time counts from the sixth frame, when it began to sound, and not from the call.
  // One frame short of its length it must still play, and the next frame ends it.
  Frames(FramesOf(length) - 1);
  EXPECT_TRUE(click.IsPlaying());
  Frames(1);
  EXPECT_FALSE(click.IsPlaying());
  EXPECT_TRUE(Device().Gains().empty());
}

TEST_F(AudioTest, OneShotsOverlapAndEachIsHeardInFull) {
  AudioSource& rare = Source("Rare");
  // The frame sums below need a clip longer than five frames, since the second shot starts while
  // the first still sounds.
  const int length = FramesOf(rare.Clip()->length);
  rare.PlayOneShot();
  EXPECT_EQ(Device().Gains().size(), 1u) << "a one-shot starts at once, not a frame later";
  Frames(5);
  rare.PlayOneShot();
  EXPECT_EQ(Device().Gains().size(), 2u) << "the second does not cut the first off";
  // Five frames have gone by already, so this brings the first shot to exactly its length, while
  // the second has five frames left.
  Frames(length - 5);
  EXPECT_EQ(Device().Gains().size(), 1u) << "the first ends at its own length";
  EXPECT_TRUE(rare.IsPlaying());
  Frames(5);
  EXPECT_FALSE(rare.IsPlaying()) << "the second ends five frames later, in full";
}

TEST_F(AudioTest, PlayStartsOverAndStopEndsDelayedStartsToo) {
  AudioSource& title = Source("Title");
  title.Play();
  Frames(10);
  ASSERT_EQ(Device().Gains().size(), 1u);
  // The device's key for this voice, copied so that it can be compared once the voice is gone.
  const auto first = Device().Gains().begin()->first;
  // Starting again with a delay ends the running voice in the call itself, so the device is empty
  // before a frame has passed.
  title.PlayDelayed(0.1);
  EXPECT_TRUE(Device().Gains().empty()) << "the old play stops at once";
  Frames(6);
  ASSERT_EQ(Device().Gains().size(), 1u);
  EXPECT_NE(Device().Gains().begin()->first, first) << "a new play from the start";
  // Twice the clip's length is enough to pass its end, where a source without a loop would have
  // stopped.
  Frames(FramesOf(title.Clip()->length * 2));
  EXPECT_TRUE(title.IsPlaying()) << "a looped source plays on past its clip's end";
  title.Stop();
  EXPECT_FALSE(title.IsPlaying());
  title.PlayDelayed(0.1);
  // Stopped while the 0.1 s still runs. The ten frames after it go past the sixth, in which the
  // sound would have begun.
  title.Stop();
  Frames(10);
  EXPECT_FALSE(title.IsPlaying());
  EXPECT_TRUE(Device().Gains().empty()) << "a stopped delayed start never sounds";
}

TEST_F(AudioTest, OneStreamAtATime) {
  Source("Title").Play();
  Frames(1);
  // Title loops and would not end by itself, so if it no longer plays, the start of Result has
  // ended it.
  Source("Result").Play();
  EXPECT_FALSE(Source("Title").IsPlaying()) << "the new stream takes over";
  EXPECT_TRUE(Source("Result").IsPlaying());
  Source("Click").PlayOneShot();
  EXPECT_TRUE(Source("Result").IsPlaying()) << "effects do not take the stream";
  // The two voices are Result's stream and the one-shot; Title's voice has left the device too.
  EXPECT_EQ(Device().Gains().size(), 2u);
}

TEST_F(AudioTest, ACrossFadeSoundsBothPiecesUntilTheOldOneHasFadedOut) {
  AudioSource& music = Source("Title");
  music.Play();
  Frames(2);
  // About 0.501, as 10 to the power of -6/20. The checks below are relative to it, so they hold at
  // whatever level the group is set to.
  const float full = Gains().at(0);  // the group's -6 dB
  ASSERT_TRUE(music.CrossFadeTo("BGM_Resut", 1.0));
  // Half way: both sound, the old piece going down as the new one comes up, together at the
  // gain one had.
  Frames(30);
  // Thirty frames are 0.5 s of a 1 s fade, so each piece stands near 0.25, half of 0.501. The
  // tolerance of 0.02 covers a step or two of the fade, which moves by about 0.008 a frame.
  auto g = Gains();
  ASSERT_EQ(g.size(), 2u) << "two streams at once while they cross";
  EXPECT_NEAR(g[0], full * 0.5f, 0.02f);
  EXPECT_NEAR(g[1], full * 0.5f, 0.02f);
  EXPECT_NEAR(g[0] + g[1], full, 0.02f);
  // Over: the new piece alone, at its full gain; the source plays on and a stop ends it.
  Frames(31);
  // 30 and 31 frames make 61, one past the sixty that the fade lasts, so the old voice must be
  // gone and not merely at zero.
  g = Gains();
  ASSERT_EQ(g.size(), 1u);
  EXPECT_NEAR(g[0], full, 1e-4);
  EXPECT_TRUE(music.IsPlaying());
  // Another stream takes over from it as from any.
  Source("Result").Play();
  EXPECT_FALSE(music.IsPlaying());
}

// While a start is pending there is nothing to fade from, so a cross-fade just changes which clip
// will start. A name that is neither the source's clip nor one of its variants is refused, and the
// pending start stays as it was.
TEST_F(AudioTest, ACrossFadeBeforeTheStartSwapsTheClipAndABadNameChangesNothing) {
  AudioSource& music = Source("Title");
  music.PlayDelayed(0.1);
  EXPECT_FALSE(music.CrossFadeTo("BGM_Nothing", 1.0)) << "neither its clip nor a variant";
  ASSERT_TRUE(music.CrossFadeTo("BGM_Resut", 1.0));
  // Five of the delay's six frames: had the swap restarted or dropped the delay, this check or the
  // next would show it.
  Frames(5);
  EXPECT_TRUE(Gains().empty()) << "the start still waits out its delay";
  Frames(1);
  ASSERT_EQ(Gains().size(), 1u) << "one piece, the other one, with no fade";
  // Held as a reference because it is read again after the next swap, when it has to show the list
  // as it then stands.
  const auto& voices = (*runtime)->Audio().Voices();
  EXPECT_EQ(voices.back().def.clip->name, "BGM_Resut");
  EXPECT_NEAR(Gains()[0], miro::AudioSystem::DecibelToGain(-6), 1e-4);
  // Back to its own clip at once (no fade): one voice.
  ASSERT_TRUE(music.CrossFadeTo("BGM_Title", 0));
  // A fade of zero seconds replaces the old voice within the call, so no frame is run before this
  // check.
  ASSERT_EQ(voices.size(), 1u);
  EXPECT_EQ(voices.back().def.clip->name, "BGM_Title");
}

TEST_F(AudioTest, GroupGainsInDecibelsAndTheFocusMute) {
  Source("Rare").PlayOneShot();  // volume 0.5 in the SE group at 0 dB
  Source("Title").Play();        // the BGM group at -6 dB as authored
  ASSERT_EQ(Gains().size(), 2u);
  // The source's volume times its group's gain: 0.5 times 1, since 0 dB is a factor of 1.
  EXPECT_NEAR(Gains()[0], 0.5f, 1e-5);
  EXPECT_NEAR(Gains()[1], std::pow(10.0f, -6.0f / 20), 1e-5);

  // -6.0206 dB is a factor of one half, so Rare goes from 0.5 to 0.5 times 0.5, which is 0.25.
  EXPECT_TRUE(Mixer().SetFloat("SEVolume", -6.0206f));
  EXPECT_NEAR(Gains()[0], 0.25f, 1e-4) << "a change reaches playing voices at once";
  EXPECT_TRUE(Mixer().SetFloat("BGMVolume", -80));
  // Compared exactly: by the plain formula -80 dB would still give 0.0001, so the bottom of the
  // range has to count as zero.
  EXPECT_EQ(Gains()[1], 0.0f) << "-80 dB is silence";
  // A value past the range is accepted and stored as the nearest bound, unlike the unknown name
  // and the NaN below, which return false.
  EXPECT_TRUE(Mixer().SetFloat("BGMVolume", 200));
  float db = 0;
  ASSERT_TRUE(Mixer().GetFloat("BGMVolume", db));
  EXPECT_EQ(db, 20.0f) << "clamped to the mixer's range";
  EXPECT_FALSE(Mixer().SetFloat("sevolume", 0)) << "parameter names are exact";
  // A NaN compares false with both bounds, so clamping by comparison would not catch it; it has to
  // be refused on its own.
  EXPECT_FALSE(Mixer().SetFloat("SEVolume", std::nanf("")));
  ASSERT_TRUE(Mixer().GetFloat("SEVolume", db));
  EXPECT_NEAR(db, -6.0206f, 1e-4) << "a refused value changes nothing";

  // Reports the focus as the test sets it. It lives on the test's stack while the runtime belongs
  // to the fixture and outlives it, so the source is set back to null before the test ends.
  struct Blur final : miro::InputSource {
    bool focused = true;
    void Poll(miro::Input& input, uint64_t) override {
      focused ? input.GainFocus() : input.LoseFocus();
    }
  } blur;
  (*runtime)->SetInputSource(&blur);
  blur.focused = false;
  // The change reaches the mixer through Poll, so it takes a frame, unlike a change of volume.
  Frames(1);
  // Two zeros and not an empty list: muted voices stay on the device and keep their place.
  EXPECT_EQ(Gains(), (std::vector<float>{0, 0})) << "out of focus everything is muted";
  blur.focused = true;
  Frames(1);
  EXPECT_NEAR(Gains()[0], 0.25f, 1e-4) << "and comes back as it was";
  (*runtime)->SetInputSource(nullptr);
}

// Music that comes after the game started (a page fetches it in a second package): its sources
// are made without the files, keep their time on the clock, and sound once the files are in.
class ArrivingMusicTest : public ::testing::Test {
 protected:
  ArrivingMusicTest() {
    // Left empty, so that Arrive has a folder to put the files in.
    std::filesystem::create_directories(assets.Root() / "sounds");
    assets.Write("templates/Sound.json", R"({"name":"Sound","components":[
        {"type":"AudioMixer","groups":[{"name":"BGM","volumeParameter":"BGMVolume","volume":-6}]}],
      "children":[
        {"name":"Title","components":[{"type":"AudioSource","clip":"BGM_Title","output":"#AudioMixer","group":"BGM",
                                       "loop":true,"stream":true}]},
        {"name":"Result","components":[{"type":"AudioSource","clip":"BGM_Resut","output":"#AudioMixer","group":"BGM",
                                        "stream":true}]}]})");
    runtime = std::make_unique<testing_support::TestRuntime>(assets.Root());
    // As a page says it: listed as coming later, and not there yet.
    (*runtime)->Audio().SetArrivalCheck([](const std::filesystem::path& file) {
      // True just while the file is absent. Once Arrive has written it, the same check answers
      // false, and this is how the clip stops counting as on its way.
      return file.filename().string().starts_with("BGM_") && !std::filesystem::exists(file);
    });
    // Comes after the arrival check is set. Without that check the missing clips would be an error
    // in the template, as in the case Missing of BadClipTest.
    root = runtime->Spawn("Sound");
  }
  // Puts the real clip in place, or a file with the given text to stand for a damaged one.
  void Arrive(const std::string& name, const char* text = nullptr) {
    const auto to = assets.Root() / "sounds" / (name + ".ogg");
    if (text) {
      assets.Write("sounds/" + name + ".ogg", text);
    } else {
      // copy_file throws if the target exists already, so a name can arrive this way once in a
      // test.
      std::filesystem::copy_file(std::filesystem::path(MIRO_ASSET_DIR) / "sounds" / (name + ".ogg"),
                                 to);
    }
  }
  AudioSource& Source(const char* name) { return *root->Find(name)->GetComponent<AudioSource>(); }
  const SilentAudioDevice& Device() {
    return dynamic_cast<const SilentAudioDevice&>((*runtime)->Audio().Device());
  }

  testing_support::TempAssets assets;
  std::unique_ptr<testing_support::TestRuntime> runtime;
  miro::Object* root = nullptr;
};

TEST_F(ArrivingMusicTest, PlaysOnTheClockAndSoundsOnceItsFileHasCome) {
  AudioSource& title = Source("Title");
  ASSERT_TRUE(title.Clip()->arriving);
  title.Play();
  runtime->Frames(30);
  EXPECT_TRUE(title.IsPlaying()) << "it plays, as far as the game can tell";
  EXPECT_TRUE(Device().Gains().empty()) << "but the device has nothing to play yet";

  Arrive("BGM_Title");
  // A frame has to run for the new file to be noticed.
  runtime->Frames(1);
  EXPECT_FALSE(title.Clip()->arriving);
  EXPECT_GT(title.Clip()->length, 30) << "its facts are read from the file that came";
  ASSERT_EQ(Device().Gains().size(), 1u) << "the looped music starts as it comes";
  EXPECT_NEAR(Device().Gains().begin()->second, std::pow(10.0f, -6.0f / 20), 1e-5)
      << "at its group's gain";

  // Music that does not loop lasts until its length is known, then ends where that length
  // says: here long past.
  AudioSource& result = Source("Result");
  result.Play();
  EXPECT_TRUE(Device().Gains().empty()) << "it takes the one stream over from the title";
  // 5400 frames, ninety seconds at sixty a second. The clip turns out shorter than that, so its
  // end has passed before its length is known.
  runtime->Frames(60 * 90);
  EXPECT_TRUE(result.IsPlaying());
  Arrive("BGM_Resut");
  // Within this one frame the length is read, compared with the time already played, and the voice
  // ended without reaching the device.
  runtime->Frames(1);
  EXPECT_LT(result.Clip()->length, 90);
  EXPECT_FALSE(result.IsPlaying());
  EXPECT_TRUE(Device().Gains().empty()) << "an end long past never sounds";
}

TEST_F(ArrivingMusicTest, AFileThatComesDamagedIsAnErrorNamingItAndOneThatNeverComesIsSilent) {
  // Capturing starts before the first play, so the counts below cover the whole test.
  miro::LogCapture log;
  Source("Result").Play();
  runtime->Frames(10);
  Arrive("BGM_Resut", "not a vorbis stream");
  runtime->Frames(1);
  // Exactly one: the damaged file is reported once.
  EXPECT_EQ(log.Count(miro::LogLevel::Error, "BGM_Resut.ogg"), 1) << log.Entries().size();
  EXPECT_FALSE(Source("Result").IsPlaying()) << "it ends: it has no length to play";

  Source("Title").Play();
  // Ten times sixty frames without the file; a wait that gave up or logged in each frame would
  // show up in the checks below.
  runtime->Frames(600);
  EXPECT_TRUE(Source("Title").IsPlaying());
  EXPECT_TRUE(Device().Gains().empty());
  // The single entry is the damaged file from above, so Title has added none.
  EXPECT_EQ(log.Entries().size(), 1u) << "music still on its way is no fault";
}

struct BadClip {
  const char* name;
  // Pasted into the template as it stands, so a name carries its own quotes, as in "Bad", while 12
  // goes in as a number.
  const char* clipField;  // JSON
  const char* fileText;   // written to sounds/Bad.ogg when not null
  // A part of the message that tells this fault from the others.
  const char* says;
};

class BadClipTest : public ::testing::TestWithParam<BadClip> {};

TEST_P(BadClipTest, IsAContentErrorNamingTheFileAndTheField) {
  testing_support::TempAssets assets;
  // Tests the pointer and not the text, so the case Empty, whose text is "", does write a file of
  // zero bytes.
  if (GetParam().fileText) assets.Write("sounds/Bad.ogg", GetParam().fileText);
  assets.Write("templates/Bad.json",
               std::string(R"({"name":"Bad","components":[{"type":"AudioSource","clip":)") +
                   GetParam().clipField + "}]}");
  testing_support::TestRuntime rt(assets.Root());
  try {
    // Loading alone must report the fault; nothing is spawned here.
    rt->Templates().Load("Bad");
    FAIL() << "no error";
  } catch (const miro::ContentError& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("Bad.json"), std::string::npos) << what;
    EXPECT_NE(what.find("clip"), std::string::npos) << what;
    EXPECT_NE(what.find(GetParam().says), std::string::npos) << what;
  }
}

// Missing and APath both write no file, yet their messages differ: a path is refused as a name,
// before it could count as a missing file. GoogleTest accepts just letters, digits and underscores
// in the names made by the function at the end.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadClipTest,
    ::testing::Values(BadClip{"Missing", R"("Nowhere")", nullptr, "no such sound file"},
                      BadClip{"NotOgg", R"("Bad")", "RIFF....WAVEfmt not a vorbis stream",
                              "not an Ogg Vorbis file"},
                      BadClip{"Empty", R"("Bad")", "", "not an Ogg Vorbis file"},
                      BadClip{"APath", R"("../settings/project")", nullptr,
                              "not the name of a sound"},
                      BadClip{"NotText", "12", nullptr, "expected the name of a sound"}),
    [](const auto& info) { return std::string(info.param.name); });

// The SDL_mixer device on SDL's "disk" driver, which writes what it would play to a file: a
// one-shot requested through the mixer is really mixed, at the group's gain.
TEST(MixerAudioDeviceTest, MixesWhatTheMixerStarts) {
  testing_support::TempAssets dir;
  const auto out = dir.Root() / "out.raw";
  // SDL reads these variables as it opens its audio, so they are set before Open. The driver's
  // name is removed right after it, so that later tests in the process do not inherit it.
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
  std::string why;
  auto device = miro::MixerAudioDevice::Open(why);
  unsetenv("SDL_AUDIODRIVER");
  if (!device) GTEST_SKIP() << "SDL has no disk audio driver here: " << why;
  {
    // The inner block ends the audio system before the device it was given by pointer is
    // destroyed.
    miro::AudioSystem audio(std::filesystem::path(MIRO_ASSET_DIR) / "sounds", device.get());
    auto clip = audio.Clip("SE_Get_Normal");
    ASSERT_TRUE(audio.Prepare(*clip, false));
    miro::AudioSystem::VoiceDef def;
    def.clip = clip;
    audio.Start(def);
    // The device plays in real time on its own, so the test has to wait for the clip's length,
    // with 200 ms to spare.
    SDL_Delay(static_cast<Uint32>(clip->length * 1000 + 200));
    // The audio system's clock does not follow the wait above; it is moved on by hand, and the
    // voice ends by that clock.
    audio.Advance(clip->length + 0.2);
    EXPECT_TRUE(audio.Voices().empty());
  }
  // The device is closed before its file is read, so that the reading does not race the writing.
  device.reset();
  std::ifstream in(out, std::ios::binary);
  std::vector<int16_t> samples;
  int16_t s;
  while (in.read(reinterpret_cast<char*>(&s), sizeof s)) samples.push_back(s);
  int peak = 0;
  // Widened to int before abs, as the lowest sample, -32768, has no positive match in 16 bits.
  for (int16_t v : samples) peak = std::max(peak, std::abs(static_cast<int>(v)));
  // 24000 values are 12000 stereo pairs, a quarter of a second at 48000 pairs a second.
  EXPECT_GT(samples.size(), 48000u / 2) << "the device wrote about the clip's length of stereo";
  EXPECT_GT(peak, 32768 / 8) << "and it is not silence";
  // A sample at either end of the 16-bit range, 32767 or -32768, fails this.
  EXPECT_LT(peak, 32767) << "nor clipped";
}

// Music streams on the same device, decoded as it plays: a looped piece is heard, and two
// pieces at once are mixed (louder together than one alone at the same gain).
TEST(MixerAudioDeviceTest, StreamsMusicAndMixesTwoPiecesAtOnce) {
  testing_support::TempAssets dir;
  // Root mean square over [from, to). The max keeps an empty range from dividing by zero; from
  // must not be past to, as the difference is unsigned.
  auto rms = [](const std::vector<int16_t>& s, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += static_cast<double>(s[i]) * s[i];
    return std::sqrt(sum / static_cast<double>(std::max<size_t>(1, to - from)));
  };
  std::vector<double> loudness;
  // The first run plays BGM_InGame alone and the second plays it with BGM_Title, each into a file
  // of its own, so the two loudness values can be compared.
  for (int pieces : {1, 2}) {
    const auto out = dir.Root() / ("out" + std::to_string(pieces) + ".raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    std::string why;
    auto device = miro::MixerAudioDevice::Open(why);
    unsetenv("SDL_AUDIODRIVER");
    if (!device) GTEST_SKIP() << "SDL has no disk audio driver here: " << why;
    {
      miro::AudioSystem audio(std::filesystem::path(MIRO_ASSET_DIR) / "sounds", device.get());
      for (const char* name : {"BGM_InGame", "BGM_Title"}) {
        if (pieces == 1 && std::string_view(name) == "BGM_Title") continue;
        auto clip = audio.Clip(name);
        // Prepared as a stream, to match def.streamed below; the one-shot test passes false and
        // leaves that field alone.
        ASSERT_TRUE(audio.Prepare(*clip, true));
        miro::AudioSystem::VoiceDef def;
        def.clip = clip;
        def.streamed = true;
        def.loop = true;
        // At 0.5 each, two pieces add up to no more than one piece at full gain.
        def.volume = 0.5f;
        audio.Start(def);
        // A second one fades the first out over a long time: both sound meanwhile.
        if (pieces == 2 && std::string_view(name) == "BGM_InGame") audio.FadeOwner(def.owner, 60);
      }
      // Real time again. Advance is not called in this test, so the device alone moves the music
      // on.
      SDL_Delay(600);
    }
    device.reset();
    std::ifstream in(out, std::ios::binary);
    std::vector<int16_t> samples;
    int16_t s;
    while (in.read(reinterpret_cast<char*>(&s), sizeof s)) samples.push_back(s);
    ASSERT_GT(samples.size(), 48000u / 2) << "about the time it played, in stereo";
    // Leaves out the first 4800 values, 50 ms of stereo at 48000 pairs a second, so the start does
    // not weigh on the average. The check above makes sure that there is more than that to
    // measure.
    loudness.push_back(rms(samples, 4800, samples.size()));
  }
  EXPECT_GT(loudness[0], 200) << "a piece is heard, not silence";
  // Two unrelated pieces of equal strength would come to about 1.41 times the rms of one; 1.15
  // leaves room for a second piece that is quieter than the first.
  EXPECT_GT(loudness[1], loudness[0] * 1.15) << "two pieces are mixed together";
}

}  // namespace
