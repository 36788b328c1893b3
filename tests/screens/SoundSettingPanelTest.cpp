// The sound panel through the pointer, as a player uses it: dragging its sliders, tapping its
// mute switch and close button, and what the settings store keeps afterwards; its rows follow
// their settings.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "platform/audio/AudioComponents.h"
#include "platform/core/ContentError.h"
#include "platform/core/Input.h"
#include "platform/core/Object.h"
#include "platform/store/Paths.h"
#include "platform/store/SettingsStore.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "screens/SettingRow.h"
#include "screens/SoundSettingPanel.h"
#include "support/TestRuntime.h"
#include "system/SoundManager.h"

namespace {

/// Pointer actions by frame.
struct Pointer final : miro::InputSource {
  // Keyed by frame number. Several actions may share a frame and then run in the order they were
  // added.
  std::multimap<uint64_t, std::function<void(miro::Input&)>> at;
  void Poll(miro::Input& input, uint64_t frame) override {
    // Entries stay in the map after they run, and one keyed to a frame already polled does not run
    // at all, so Tap and Drag schedule from Next() onwards.
    auto [a, b] = at.equal_range(frame);
    for (auto it = a; it != b; ++it) it->second(input);
  }
};

// Runs the panel on a copy of the game's content, with SoundManager spawned beside it. A test has
// to set `panel` before it calls Panel() or RectOf(), and set it again once a panel has been
// closed, because it is a plain pointer that does not notice the panel's end.
class SoundSettingPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game.CopyGameContent();
    // Set before the runtime and SoundManager are made, so that the settings file lands under the
    // temporary root, where Saved() looks for it.
    miro::DataDirectory::Set(game.Root() / "data");
    runtime = std::make_unique<testing_support::TestRuntime>(game.Root());
    sound = runtime->Spawn("Manager/SoundManager");
    (*runtime)->SetInputSource(&pointer);
    Frames(1);
  }
  // `pointer` is declared after `runtime` and so is destroyed before it. Detaching it here keeps
  // the runtime from holding a dead input source while it shuts down.
  void TearDown() override {
    (*runtime)->SetInputSource(nullptr);
    miro::DataDirectory::Set({});
  }

  void Frames(int n) { runtime->Frames(n); }
  uint64_t Next() const { return (*runtime)->FrameCount() + 1; }
  SoundManager& Sound() { return *sound->GetComponent<SoundManager>(); }
  miro::Object& Panel() { return panel->GetObject(); }
  // A wrong path records a failure and gives an empty rectangle, so the test runs on. An object
  // that is found must have a RectTransform, as that is not checked.
  miro::Rect RectOf(const char* path) {
    miro::Object* o = Panel().Find(path);
    EXPECT_TRUE(o) << path;
    return o ? o->GetComponent<miro::RectTransform>()->ScreenRect() : miro::Rect{};
  }
  static miro::Vec2 Middle(const miro::Rect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }
  // Three frames: the press, the release, and one without input, so that what the release set off
  // has had a frame to take effect.
  void Tap(miro::Vec2 p) {
    const uint64_t f = Next();
    pointer.at.emplace(f, [p](miro::Input& in) { in.PressPointer(p); });
    pointer.at.emplace(f + 1, [p](miro::Input& in) { in.ReleasePointer(p); });
    Frames(3);
  }
  /// Presses at `from`, moves in steps to `to` and lets go there.
  void Drag(miro::Vec2 from, miro::Vec2 to) {
    // The press is at f, the moves at f + 1 to f + 4 and the release at f + 5. The seventh frame
    // has no input and lets the result settle.
    const uint64_t f = Next();
    pointer.at.emplace(f, [from](miro::Input& in) { in.PressPointer(from); });
    for (int i = 1; i <= 4; ++i) {
      // Quarter steps: from x = 400 to x = 100 the pointer goes through 325, 250 and 175 and
      // reaches 100 with the last move, before the release.
      const miro::Vec2 p{from.x + (to.x - from.x) * i / 4, from.y + (to.y - from.y) * i / 4};
      pointer.at.emplace(f + i, [p](miro::Input& in) { in.MovePointer(p); });
    }
    pointer.at.emplace(f + 5, [to](miro::Input& in) { in.ReleasePointer(to); });
    Frames(7);
  }
  float Parameter(const char* name) {
    // Far from the levels the tests expect, so a read that fails cannot pass for a real level.
    float db = 1234;
    EXPECT_TRUE(sound->GetComponent<miro::AudioMixer>()->GetFloat(name, db));
    return db;
  }
  // Makes a new store on the file at each call, so the checks go by what was saved and not by the
  // values SoundManager holds.
  miro::SettingsStore Saved() {
    return miro::SettingsStore(game.Root() / "data" / "settings.json");
  }

  // Declared first and so destroyed last: the temporary files outlast the runtime working on them.
  testing_support::TempAssets game;
  std::unique_ptr<testing_support::TestRuntime> runtime;
  Pointer pointer;
  miro::Object* sound = nullptr;
  SoundSettingPanel* panel = nullptr;
};

TEST_F(SoundSettingPanelTest, SlidersSetTheVolumesAsTheyMoveAndKeepThemOnRelease) {
  panel = SoundSettingPanel::Open();
  ASSERT_TRUE(panel);
  Frames(1);
  EXPECT_EQ(SoundSettingPanel::Open(), panel) << "one panel at a time";
  const miro::Rect music = RectOf("Window/MusicRow/MusicSlider");
  ASSERT_GT(music.width, 100);
  const miro::Vec2 handle = Middle(RectOf("Window/MusicRow/MusicSlider/Handle"));
  EXPECT_NEAR(handle.x, music.x + music.width, 1) << "full volume: the handle at the right end";

  Drag(handle, {music.x + music.width * 0.25f, handle.y});
  EXPECT_NEAR(Sound().BGMVolum(), 0.25f, 0.01f);
  // 20 · log10(0.25) = -12.04 dB. The slack matches the 0.01 allowed in the volume: 0.24 gives
  // -12.40 and 0.26 gives -11.70.
  EXPECT_NEAR(Parameter("BGMVolume"), -12.04f, 0.4f);
  EXPECT_EQ(Sound().SEVolum(), 1.0f) << "the other slider does not move";
  // The fallback of -1 is no possible volume, so a missing key fails the check.
  EXPECT_NEAR(Saved().GetFloat("BGMVolume", -1), 0.25f, 0.01f) << "kept on release";

  // Dragged past the left end: silence, not below.
  const miro::Rect effects = RectOf("Window/EffectsRow/EffectsSlider");
  Drag(Middle(effects), {effects.x - 200, effects.y + effects.height / 2});
  EXPECT_EQ(Sound().SEVolum(), 0.0f);
  // Volume 0 has no finite level in decibels, so silence is expected as the fixed level -80.
  EXPECT_EQ(Parameter("SEVolume"), -80.0f);
  EXPECT_EQ(Saved().GetFloat("SEVolume", -1), 0.0f);

  // A press beside the sliders moves nothing.
  Drag({music.x + music.width / 2, music.y - 150}, {music.x, music.y - 150});
  EXPECT_NEAR(Sound().BGMVolum(), 0.25f, 0.01f);
}

TEST_F(SoundSettingPanelTest, MuteAndCloseByTaps) {
  panel = SoundSettingPanel::Open();
  Frames(1);
  // Points into the open panel, so it may be read only until the close button is tapped below.
  const auto* label = Panel().Find("Window/MuteRow/MuteSwitch/Label")->GetComponent<miro::Text>();
  EXPECT_EQ(label->GetText(), SettingRow::OffText);
  Tap(Middle(RectOf("Window/MuteRow/MuteSwitch")));
  EXPECT_TRUE(Sound().Mute());
  EXPECT_EQ(label->GetText(), SettingRow::OnText);
  EXPECT_EQ(Parameter("BGMVolume"), -80.0f);
  EXPECT_EQ(Parameter("SEVolume"), -80.0f);
  EXPECT_EQ(Saved().GetInt("SoundMute", -1), 1);

  // A handle turns empty when its object goes, so it can be asked after the close. `panel` must
  // not be used between that tap and the next Open().
  const miro::Handle<miro::Object> open = Panel().GetHandle();
  bool closed = false;
  panel->onClose = [&] { closed = true; };
  Tap(Middle(RectOf("Window/CloseButton")));
  EXPECT_TRUE(closed);
  EXPECT_FALSE(open.Get()) << "the panel is gone";
  EXPECT_TRUE(Sound().Mute()) << "and the mute stays";

  panel = SoundSettingPanel::Open();
  Frames(1);
  Tap(Middle(RectOf("Window/MuteRow/MuteSwitch")));
  EXPECT_FALSE(Sound().Mute());
  // Full volume is 20 · log10(1) = 0 dB. Muting must therefore leave the stored volume alone and
  // change only what the mixer gets.
  EXPECT_EQ(Parameter("BGMVolume"), 0.0f) << "the volumes come back as they were";
}

TEST_F(SoundSettingPanelTest, ItsRowsShowWhatIsSetElsewhere) {
  panel = SoundSettingPanel::Open();
  Frames(1);
  const auto* label = Panel().Find("Window/MuteRow/MuteSwitch/Label")->GetComponent<miro::Text>();
  const auto* music = Panel().Find("Window/MusicRow/MusicSlider")->GetComponent<miro::Slider>();
  // No frame is run between these calls and the checks, so the rows have to be up to date by the
  // time SaveSettingFile() returns.
  Sound().SetMute(true);
  Sound().SetBGMVolum(0.5f);
  Sound().SaveSettingFile();
  EXPECT_EQ(label->GetText(), SettingRow::OnText);
  EXPECT_FLOAT_EQ(music->Value(), 0.5f);
}

TEST_F(SoundSettingPanelTest, ARowNamingNoSettingIsRefusedByName) {
  game.Write("templates/UI/BadRow.json",
             R"({"components":[{"type":"SettingRow","setting":"Vibration"}]})");
  // The load itself must throw. If it returns, FAIL() ends the test there.
  try {
    (*runtime)->Templates().Load("UI/BadRow");
    FAIL() << "a row of no setting was taken";
  } catch (const miro::ContentError& e) {
    EXPECT_EQ(e.Field(), "components[0](SettingRow).setting") << e.what();
    EXPECT_NE(std::string(e.what()).find("no setting \"Vibration\" (one of: SEVolume"),
              std::string::npos)
        << e.what();
  }
}

TEST_F(SoundSettingPanelTest, TheButtonOpensItAndShowsTheMute) {
  // The button needs a canvas to be drawn and hit.
  miro::Object& canvas = (*runtime)->CreateObject("Screen");
  auto& c = canvas.AddComponent<miro::Canvas>();
  c.scaleWithScreen = true;
  auto button = [&] {
    miro::Object* made = runtime->Spawn("UI/SoundSettingButton");
    made->SetParent(&canvas);
    return made;
  };
  // Returns a copy, so `sounding` keeps the first picture after the button has changed its own.
  auto picture = [](miro::Object* b) { return b->GetComponent<miro::Image>()->sprite; };
  miro::Object* first = button();
  Frames(1);
  const std::string sounding = picture(first);
  Tap(Middle(first->GetComponent<miro::RectTransform>()->ScreenRect()));
  EXPECT_EQ((*runtime)->FindComponents<SoundSettingPanel>().size(), 1u);
  // The button opened this panel, not the test, so it has to be looked up. With none open, at(0)
  // throws instead of reading past the end.
  panel = (*runtime)->FindComponents<SoundSettingPanel>().at(0);
  Tap(Middle(RectOf("Window/MuteRow/MuteSwitch")));
  ASSERT_TRUE(Sound().Mute());
  EXPECT_NE(picture(first), sounding) << "muted, the button looks muted at once";
  Tap(Middle(RectOf("Window/CloseButton")));
  // A button made later (the next screen's) shows the mute from its first frame.
  miro::Object* later = button();
  Frames(1);
  EXPECT_EQ(picture(later), picture(first));
  Tap(Middle(later->GetComponent<miro::RectTransform>()->ScreenRect()));
  // The earlier panel was closed, which left the old pointer dead; this is the one the later
  // button opened.
  panel = (*runtime)->FindComponents<SoundSettingPanel>().at(0);
  Tap(Middle(RectOf("Window/MuteRow/MuteSwitch")));
  EXPECT_FALSE(Sound().Mute());
  EXPECT_EQ(picture(first), sounding);
  EXPECT_EQ(picture(later), sounding);
}

}  // namespace
