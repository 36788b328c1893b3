/*
 * Checks which area templates the stage manager draws for a stage number, when it raises its speed
 * callbacks, and how it treats refused speeds and absent parts. Each test writes area lists, stage
 * tables and settings as JSON into the fixture's folder, then starts a runtime on that folder and
 * spawns the manager from its template. Draws are random, so the tests fix the table contents and
 * assert only what holds for any order, or a count over many batches.
 */
#include <map>

#include "stage/StageFixture.h"
#include "stage/StageManager.h"

using stage_test::StageFixture;

namespace {

// Keeps the batch's order, so an index into the result is the place at which the area was drawn.
std::vector<std::string> Names(const AreaManager::PrefabBatch& batch) {
  std::vector<std::string> names;
  for (const auto& t : batch) names.push_back(t.Name());
  return names;
}

class StageManagerTest : public StageFixture {
 protected:
  // Every area a list below refers to needs a template on disk; "Start" is the one Settings()
  // names by default as the start area.
  StageManagerTest() {
    for (const char* n : {"Start", "A", "B", "C", "D", "E", "F", "G", "S1", "S2", "S3"})
      Area(n, 40);
  }
  // Call this after the lists, tables and settings are written, because it starts the runtime and
  // spawns the manager at once. The reference stays good only while the fixture's runtime lives.
  StageManager& Make() {
    Manager();
    auto& rt = Start();
    miro::Object* o = rt.Spawn("StageManager");
    return *o->GetComponent<StageManager>();
  }
};

TEST_F(StageManagerTest, StagesPastTheAuthoredOnesRepeatTheLastTable) {
  List("L1", R"("Area/S1")");
  List("L2", R"("Area/S2")");
  List("L3", R"("Area/S3")");
  Stage("T1", R"({"RateSelect":1,"AreaPrefabData":"L1"})");
  Stage("T2", R"({"RateSelect":1,"AreaPrefabData":"L2"})");
  Stage("T3", R"({"RateSelect":1,"AreaPrefabData":"L3"})");
  Settings(R"("T1","T2","T3")");
  StageManager& m = Make();
  // Stage 3 is the last with its own table; 4 and 10 lie past it and must still draw from T3. Each
  // list holds a single area, so the first name shows which table was used.
  for (int stage : {3, 4, 10}) {
    EXPECT_EQ(Names(m.GetPrefabAreas(stage))[0], "S3") << stage;
  }
  EXPECT_EQ(Names(m.GetPrefabAreas(1))[0], "S1");
}

TEST_F(StageManagerTest, AShortTableIsFilledWithStartAreas) {
  List("ABC", R"("Area/A","Area/B","Area/C")");
  Stage("T", R"({"RateSelect":5,"AreaPrefabData":"ABC"})");
  Settings(R"("T")");
  StageManager& m = Make();
  auto names = Names(m.GetPrefabAreas(1));
  EXPECT_EQ(names[3], "Start");
  EXPECT_EQ(names[4], "Start");
  // Only the three drawn areas can change places, so they alone are sorted before the comparison.
  std::sort(names.begin(), names.begin() + 3);
  EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "C", "Start", "Start"}));
}

// The row "Six" has more areas than the five a batch takes, so it can't run out and force a draw
// from "G".
TEST_F(StageManagerTest, ARowOfWeightZeroIsNeverDrawn) {
  List("Six", R"("Area/A","Area/B","Area/C","Area/D","Area/E","Area/F")");
  List("G", R"("Area/G")");
  Stage("T", R"({"RateSelect":1,"AreaPrefabData":"Six"},{"RateSelect":0,"AreaPrefabData":"G"})");
  Settings(R"("T")");
  StageManager& m = Make();
  for (int i = 0; i < 100; ++i) {
    for (const auto& name : Names(m.GetPrefabAreas(1))) ASSERT_NE(name, "G");
  }
}

// Each row holds one area, so whichever is drawn first leaves only the other; after both, three
// places are left for the start area. This must hold however unequal the weights are.
TEST_F(StageManagerTest, UsedUpRowsStopBeingDrawn) {
  List("A", R"("Area/A")");
  List("B", R"("Area/B")");
  Stage("T", R"({"RateSelect":1,"AreaPrefabData":"A"},{"RateSelect":100,"AreaPrefabData":"B"})");
  Settings(R"("T")");
  StageManager& m = Make();
  int bFirst = 0;
  for (int i = 0; i < 300; ++i) {
    const auto names = Names(m.GetPrefabAreas(1));
    ASSERT_EQ(std::count(names.begin(), names.end(), "A"), 1);
    ASSERT_EQ(std::count(names.begin(), names.end(), "B"), 1);
    ASSERT_EQ(std::count(names.begin(), names.end(), "Start"), 3);
    bFirst += names[0] == "B";
  }
  // B comes first with a chance of 100/101, about 297 times in 300; the bound of 285 leaves room
  // for chance.
  EXPECT_GT(bFirst, 285);
}

TEST_F(StageManagerTest, SpeedsOfZeroAreRefusedAndStopTheStage) {
  List("L", R"("Area/A","Area/B","Area/C","Area/D","Area/E")");
  Stage("T", R"({"RateSelect":1,"AreaPrefabData":"L"})");
  Settings(R"("T")");
  StageManager& m = Make();
  m.Initalize();
  m.SetSpeed(10, 100);
  m.Move();
  // Capturing starts after the valid SetSpeed, so the counts below belong to the two refused
  // calls, each of which logs both warnings.
  miro::LogCapture log;
  m.SetSpeed(0, 100);
  m.SetSpeed(10, 0);
  EXPECT_EQ(log.Count(miro::LogLevel::Warning, "ステージの停止は、Stop関数を使用してください"), 2);
  EXPECT_EQ(log.Count(miro::LogLevel::Warning, "【注意】移動速度の変更は行われませんでした"), 2);
  // A refused speed stops the stage yet leaves the earlier speed of 10 in place, which the next
  // Move() takes up again.
  EXPECT_EQ(m.Areas()->TypeAreaMove, StageDefine::StageMoveType::Stop);
  EXPECT_EQ(m.Areas()->SpeedAreaMove, 10);
  m.Move();
  const float x = m.Areas()->Areas()[0]->GetObject().Position().x;
  runtime->Frames(6);
  // Six frames of 1/60 s at speed 10 carry the area 10 * 6 / 60 = 1 unit to the left.
  EXPECT_NEAR(m.Areas()->Areas()[0]->GetObject().Position().x, x - 10 * 6 / 60.0, 1e-3);
}

TEST_F(StageManagerTest, TheCallbackIsRaisedForEveryStagePastTheAuthoredOnes) {
  List("L", R"("Area/A","Area/B","Area/C","Area/D","Area/E")");
  Stage("T", R"({"RateSelect":1,"AreaPrefabData":"L"})");
  Settings(R"("T","T")");
  StageManager& m = Make();
  m.Initalize();
  std::vector<int> raisedAt;
  // Recording the stage number inside the callback shows both how often it is raised and that the
  // number has already advanced by then.
  m.timeSacleAddCallback.push_back([&] { raisedAt.push_back(m.GetNoStage()); });
  m.SetSpeed(200, 100);
  m.Move();
  // The frame limit makes a stage that never advances fail the comparison below instead of hanging
  // the test.
  for (int i = 0; i < 2000 && m.GetNoStage() < 5; ++i) runtime->Frames(1);
  EXPECT_EQ(raisedAt, (std::vector<int>{3, 4, 5}));
}

TEST_F(StageManagerTest, TheSpeedCanStartRisingBeforeTheLastTable) {
  List("L", R"("Area/A","Area/B","Area/C","Area/D","Area/E")");
  Stage("T", R"({"RateSelect":1,"AreaPrefabData":"L"})");
  // Four tables, faster from stage 2 on: every change from then, the tables' stages too.
  assets.Write("data/Settings.json",
               R"({"AreaPrefabDataStart":"Area/Start","StageDatas":["T","T","T","T"],)"
               R"("SpeedUpFromStage":2})");
  StageManager& m = Make();
  m.Initalize();
  std::vector<int> raisedAt;
  m.timeSacleAddCallback.push_back([&] { raisedAt.push_back(m.GetNoStage()); });
  m.SetSpeed(200, 100);
  m.Move();
  for (int i = 0; i < 3000 && m.GetNoStage() < 6; ++i) runtime->Frames(1);
  // Stage 1 is absent because the run begins on it without a change; 5 and 6 lie past the four
  // tables.
  EXPECT_EQ(raisedAt, (std::vector<int>{2, 3, 4, 5, 6}));
}

TEST_F(StageManagerTest, SafetyCheckNamesEveryShortStage) {
  List("Four", R"("Area/A","Area/B","Area/C","Area/D")");
  List("Five", R"("Area/A","Area/B","Area/C","Area/D","Area/E")");
  Stage("Good", R"({"RateSelect":1,"AreaPrefabData":"Five"})");
  Stage("Short", R"({"RateSelect":1,"AreaPrefabData":"Four"})");
  Settings(R"("Good","Short","Good","Short")");
  StageManager& m = Make();
  miro::LogCapture log;
  EXPECT_FALSE(StageManager::IsStageDataSafety(*m.GetGameStageSettingData()));
  EXPECT_EQ(log.Count(miro::LogLevel::Error, "ステージ 2 に登録されているPrefabの数が足りません"),
            1);
  EXPECT_EQ(log.Count(miro::LogLevel::Error, "ステージ 4 に登録されているPrefabの数が足りません"),
            1);
  // Exactly two entries show that the check goes on after the first short stage and logs nothing
  // for the good stages 1 and 3.
  EXPECT_EQ(log.Entries().size(), 2u);
}

TEST_F(StageManagerTest, MissingPartsAreReportedAndLeftAlone) {
  assets.Write("templates/Bare.json", R"({"components":[{"type":"StageManager"}]})");
  auto& rt = Start();
  miro::LogCapture log;
  StageManager& m = *rt.Spawn("Bare")->GetComponent<StageManager>();
  m.Initalize();
  EXPECT_EQ(log.Count(miro::LogLevel::Error, "「prefabAreaManager」がアタッチされていません"), 1);
  EXPECT_EQ(log.Count(miro::LogLevel::Error, "「prefabStageScroll」がアタッチされていません"), 1);
  EXPECT_EQ(log.Count(miro::LogLevel::Error, "「gameStageSettingData」がアタッチされていません"),
            1);
  // With no parts attached, these calls and the frames after them must neither crash nor advance
  // the stage.
  m.SetSpeed(10, 100);
  m.Move();
  rt.Frames(3);
  EXPECT_EQ(m.GetNoStage(), 1);
}

}  // namespace
