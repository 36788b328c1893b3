// Each background has its run's piece: the run starts with the first background's, and a new
// stage's background fades the music over to its own, two pieces sounding while they cross.
#include "platform/audio/detail/AudioSystem.h"
#include "player/RunFixture.h"
#include "stage/StageScrollBehaviour.h"

namespace {

class RunMusicTest : public run_test::RunFixture {
 protected:
  StageScrollBehaviour& Scroll() {
    return *KaloInGameManager::GetInstance()->Stage()->Background();
  }
  /// The piece authored for the picture the background shows now.
  std::string PieceNow() {
    StageScrollBehaviour& s = Scroll();
    for (size_t i = 0; i < s.spritesBackground.size(); ++i) {
      if (s.spritesBackground[i] == s.CurrentSprite()) return s.runMusic.at(i);
    }
    return {};
  }
  /// The clips of the music sounding now, the oldest first.
  std::vector<std::string> Sounding() {
    std::vector<std::string> clips;
    for (const auto& v : (*rt)->Audio().Voices()) {
      if (v.started && v.def.streamed) clips.push_back(v.def.clip->name);
    }
    return clips;
  }
};

TEST_F(RunMusicTest, EachBackgroundHasItsPieceAndANewOneFadesTheMusicOverToIt) {
  ASSERT_EQ(Scroll().runMusic.size(), Scroll().spritesBackground.size());
  const std::string first = PieceNow();
  EXPECT_EQ(Sounding(), std::vector<std::string>{first}) << "the first background's piece";
  // The next stage's background, driven from here: the stage itself is held.
  KaloInGameManager::GetInstance()->Stage()->SetEnabled(false);
  log.clear();
  Scroll().UpdateBackgrounds(2);
  const std::string next = PieceNow();
  ASSERT_NE(next, first) << "a new background, not the one before";
  const auto fades = Of("sound");
  ASSERT_EQ(fades.size(), 1u);
  EXPECT_EQ(fades[0]["action"], "crossfade");
  EXPECT_EQ(fades[0]["key"], "BGM_InGame");
  EXPECT_EQ(fades[0]["clip"], next);
  for (int i = 0; i < 60; ++i) {
    Frames(1);
    Scroll().UpdateBackgrounds(2);
  }
  EXPECT_EQ(Sounding(), (std::vector<std::string>{first, next})) << "crossing";
  for (int i = 0; i < 75; ++i) {
    Frames(1);
    Scroll().UpdateBackgrounds(2);
  }
  EXPECT_EQ(Sounding(), std::vector<std::string>{next}) << "after its fade, the new one alone";
}

}  // namespace
