// The sounds of the character's moves and of the run's cues, each heard at its moment: asked of
// the sound manager in the frame of the event it goes with.
#include "ingame/KaloInGameManager.h"
#include "item/ItemManager.h"
#include "player/RunFixture.h"

namespace {

class MoveSoundsTest : public run_test::RunFixture {
 protected:
  /// The frames in which the sound manager was asked for this effect.
  std::vector<int> Heard(const std::string& key) const {
    std::vector<int> frames;
    for (const auto& e : Of("sound")) {
      if (e["key"] == key && e["action"] == "oneshot") frames.push_back(e["frame"]);
    }
    return frames;
  }
  std::vector<int> FramesOf(const std::string& type) const {
    std::vector<int> frames;
    for (const auto& e : Of(type)) frames.push_back(e["frame"]);
    return frames;
  }
};

TEST_F(MoveSoundsTest, AJumpADoubleJumpAndTheLandingAreEachHeardOnce) {
  StopStage();
  log.clear();
  Frames(60);  // standing on the ground: no landing is heard
  EXPECT_TRUE(Heard("SE_Land").empty());
  TapNow();
  Frames(20);
  TapNow();
  for (int i = 0; i < 200 && Heard("SE_Land").empty(); ++i) Frames(1);
  const auto jumps = Of("jump");
  ASSERT_EQ(jumps.size(), 2u);
  EXPECT_EQ(Heard("SE_Jump"), std::vector<int>{jumps[0]["frame"].get<int>()});
  EXPECT_EQ(Heard("SE_Double_Jump"), std::vector<int>{jumps[1]["frame"].get<int>()});
  ASSERT_EQ(Heard("SE_Land").size(), 1u);
  const auto lands = FramesOf("land");
  EXPECT_NE(std::find(lands.begin(), lands.end(), Heard("SE_Land")[0]), lands.end())
      << "heard with the landing";
}

TEST_F(MoveSoundsTest, ADropIsHeardWhenItLandsAndASoftStepIsNot) {
  StopStage();
  const miro::Vec3 at = player->GetObject().Position();
  struct Case {
    float height;  // above the ground, let go of
    bool heard;
  };
  for (const Case c : {Case{0.05f, false}, Case{2.0f, true}}) {
    log.clear();
    player->GetObject().SetPosition({at.x, at.y + c.height, at.z});
    player->Body()->SetVelocity({0, 0});
    Frames(60);
    EXPECT_EQ(!Heard("SE_Land").empty(), c.heard) << "from " << c.height;
  }
}

TEST_F(MoveSoundsTest, ABlockHasItsOwnSoundAndTheRareOneIsARecipes) {
  StopStage();
  struct Case {
    const char* pickup;
    const char* sound;
    const char* notSound;
  };
  for (const Case c : {Case{"Item/BlockBlue", "SE_Get_Block", "SE_Get_Rare"},
                       Case{"Item/RecipeCar", "SE_Get_Rare", "SE_Get_Block"}}) {
    log.clear();
    Spawn(c.pickup, player->PlayerBounds().Center());
    Frames(3);
    ASSERT_EQ(Of("pickup").size(), 1u) << c.pickup;
    EXPECT_EQ(Heard(c.sound), FramesOf("pickup")) << c.pickup;
    EXPECT_TRUE(Heard(c.notSound).empty()) << c.pickup;
  }
}

TEST_F(MoveSoundsTest, ACraftedFormsEndIsAnnouncedBeforeItComes) {
  StopStage();
  for (const char* path : {"Item/BlockBlue", "Item/BlockBlue", "Item/BlockRed", "Item/RecipeCar"}) {
    Spawn(path, player->PlayerBounds().Center());
    Frames(3);
  }
  ASSERT_TRUE(ItemManager::GetInstance()->CanCraft());
  log.clear();
  const CharacterViewData* car = controller->Craft();
  ASSERT_NE(car, nullptr);
  const int crafted = (*rt)->FrameCount();
  const float time = car->paramData->time;
  Frames(static_cast<int>(time * 60) + 5);
  const auto cue = Heard("SE_Craft_Ending");
  const auto end = Heard("SE_Craft_End");
  ASSERT_EQ(cue.size(), 1u);
  ASSERT_EQ(end.size(), 1u);
  // 1.2 s before the end, as authored, within a frame.
  EXPECT_NEAR(end[0] - crafted, time * 60, 1.5);
  EXPECT_NEAR(end[0] - cue[0], 1.2 * 60, 1.5);
}

}  // namespace
