// The title's runner as a player uses it: tapped, it goes through the colours the finished
// missions have unlocked, and the choice is kept.
#include <gtest/gtest.h>

#include <string>

#include "frame/KaloUIScreenManager.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "support/RankingFixture.h"
#include "system/GameSettings.h"
#include "system/Missions.h"

namespace {

class RunnerColorPickerTest : public testing_support::RankingFixture {
 protected:
  void SetUp() override {
    SaveSettings::SetEncryptKey("t4xnw2kz8rfp7jmq3ydb6vuel5gs9ohc");
    MissionBook::Forget();
  }
  void TearDown() override { MissionBook::Forget(); }

  /// The title as the game starts on it, with this many missions finished.
  void Title(int finished) {
    std::string list;
    for (int i = 0; i < finished; ++i) list += std::string(i ? "," : "") + "\"runs3\"";
    MissionProgress::Instance()->Save(R"({"finished":[)" + list + "]}");
    MissionBook::Forget();
    Start();
    (*runtime)->LoadScene("OutGameScene");
    runtime->Frames(2);
  }
  miro::Object& Runner() {
    return *KaloUIScreenManager::GetInstance()->CurrentUiScreen()->GetObject().Find("Runner");
  }
  std::string Caption() { return Runner().Find("Caption")->GetComponent<miro::Text>()->text; }
  std::string Body() { return Runner().Find("Body")->GetComponent<miro::Image>()->sprite; }
  void TapRunner() {
    const miro::Rect r = Runner().GetComponent<miro::RectTransform>()->ScreenRect();
    Type("{\"frame\":1,\"tap\":[" + std::to_string(r.x + r.width / 2) + "," +
         std::to_string(r.y + r.height / 2) + "]}");
    runtime->Frames(3);
  }
};

TEST_F(RunnerColorPickerTest, ATapGoesThroughTheUnlockedColoursAndTheChoiceIsKept) {
  Title(1);  // one mission finished: the runner's own colour and one more
  EXPECT_EQ(Caption(), "ORANGE  2/6");
  EXPECT_EQ(Body(), "character/body_side.svg");
  TapRunner();
  EXPECT_EQ(Caption(), "SNOW  2/6");
  EXPECT_EQ(Body(), "character/colors/snow/body_side.svg");
  EXPECT_EQ(miro::SettingsStore(Data() / "settings.json").GetInt("RunnerColor"), 1);
  EXPECT_TRUE(Of("open").empty()) << "a tap on the runner starts no run and opens nothing";
  EXPECT_EQ((*runtime)->SceneName(), "OutGameScene");
  TapRunner();  // past the last unlocked: back to the first
  EXPECT_EQ(Caption(), "ORANGE  2/6");
  EXPECT_EQ(miro::SettingsStore(Data() / "settings.json").GetInt("RunnerColor"), 0);
}

TEST_F(RunnerColorPickerTest, AColourChosenButLockedNowShowsTheRunnersOwn) {
  Settings().SetInt("RunnerColor", 4);  // chosen once, or written by hand; nothing unlocks it now
  Settings().Save();
  Title(0);
  EXPECT_EQ(Caption(), "ORANGE  1/6");
  EXPECT_EQ(Body(), "character/body_side.svg");
  EXPECT_EQ(miro::SettingsStore(Data() / "settings.json").GetInt("RunnerColor", -1), 0)
      << "and the runs are the runner's own colour too";
  TapRunner();  // nothing else to choose
  EXPECT_EQ(Caption(), "ORANGE  1/6");
}

}  // namespace
