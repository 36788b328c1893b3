/*
 * Steps a stage frame by frame and checks how its ground is kept going: where the start area
 * stands, when the next area is made, when a passed one is removed, and how areas and stages are
 * counted. The fixture's constructor writes a small world of one stage whose list holds five
 * areas, each 40 units wide. A test may overwrite parts of that world, but has to do so before
 * Run(), which starts the runtime and initialises a StageManager. Most tests then set a speed,
 * call Move() and run frames, reading the outcome through Live() or the event log. The default
 * view of 1920 × 1080 is 19.2 units wide, which is where the 9.6 in the expected positions comes
 * from.
 */
#include <algorithm>
#include <filesystem>

#include "frame/GameEvents.h"
#include "platform/core/EventLog.h"
#include "stage/AreaManager.h"
#include "stage/StageFixture.h"
#include "stage/StageManager.h"

using stage_test::StageFixture;

namespace {

class AreaStreamingTest : public StageFixture {
 protected:
  AreaStreamingTest() {
    Area("Start", 40);
    Area("W40", 40);
    Area("Empty", 0);
    List("L", R"("Area/W40","Area/W40","Area/W40","Area/W40","Area/W40")");
    Stage("T", R"({"RateSelect":1,"AreaPrefabData":"L"})");
    Settings(R"("T")");
    Manager();
  }
  // The stage is initialised but stands still until a test calls Move().
  StageManager& Run(miro::Vec2 screen = {1920, 1080}) {
    auto& rt = Start(screen);
    StageManager& m = *rt.Spawn("StageManager")->GetComponent<StageManager>();
    m.Initalize();
    return m;
  }
  // Skips empty slots and areas already marked for destruction, which can still be reached through
  // their handles. The result follows the order of the slots.
  std::vector<AreaBehaviour*> Live(StageManager& m) {
    std::vector<AreaBehaviour*> live;
    for (const auto& a : m.Areas()->Areas()) {
      if (a && !a->GetObject().IsDestroying()) live.push_back(a.Get());
    }
    return live;
  }
};

TEST_F(AreaStreamingTest, TheStartAreaStandsAtTheViewsLeftEdgePlusThePivot) {
  EXPECT_FLOAT_EQ(Live(Run())[0]->GetObject().Position().x, 0);
  // At the same height, 2400 pixels are 24 units, so the left edge is at -12. The pivot lies 9.6
  // further in: -12 + 9.6 = -2.4. For the default view the same sum is -9.6 + 9.6 = 0.
  EXPECT_NEAR(Live(Run({2400, 1080}))[0]->GetObject().Position().x, -2.4f, 1e-5);
  EXPECT_EQ(Live(Run())[0]->GetObject().Name(), "Start");
}

TEST_F(AreaStreamingTest, TheNextAreaComesAtHalfWayAndTheAreaGoesPastTheLeftEdge) {
  StageManager& m = Run();
  m.SetSpeed(60, 100);  // one unit a frame
  m.Move();
  AreaBehaviour* start = Live(m)[0];
  // The handle tells when the area is gone. The plain pointer is read only while the area still
  // lives.
  miro::Handle<AreaBehaviour> startHandle(start);
  int frame = 0;
  float createdAt = 0;
  for (; frame < 100 && Live(m).size() == 1; ++frame) runtime->Frames(1);
  createdAt = start->GetObject().Position().x;
  EXPECT_NEAR(createdAt, -11, 1e-3);  // the first frame with x <= 9.6 - 40 / 2 = -10.4
  ASSERT_EQ(Live(m).size(), 2u);
  // The areas join without a gap: -11 + 40 = 29.
  EXPECT_NEAR(Live(m)[1]->GetObject().Position().x, createdAt + 40, 1e-3);
  // `frame` goes on from the first loop and ends as the total. At one unit a frame, x = -49 is
  // still above -49.6 and x = -50 is the first at or below it, hence 50.
  for (; frame < 200 && startHandle; ++frame) runtime->Frames(1);
  // Removed in the frame where x <= -(9.6 + 40).
  EXPECT_EQ(frame, 50);
}

TEST_F(AreaStreamingTest, AnAreaExactlyAtItsMarksAlreadyActs) {
  StageManager& m = Run();
  miro::Handle<AreaBehaviour> start(Live(m)[0]);
  // Exactly 9.6 - 40 / 2, so the comparison has to include equality; the removal mark below is
  // -(9.6 + 40) = -49.6.
  start->GetObject().SetPosition({-10.4f, 0, 0});
  runtime->Frames(1);  // stopped: nothing moves, but the marks are checked
  EXPECT_EQ(Live(m).size(), 2u);
  start->GetObject().SetPosition({-49.6f, 0, 0});
  runtime->Frames(1);
  EXPECT_FALSE(start);
}

TEST_F(AreaStreamingTest, AreasAndStagesAreCounted) {
  std::vector<nlohmann::json> events;
  miro::EventLog log([&](const nlohmann::json& e) { events.push_back(e); });
  // Made current before Run(), so the areas created during initialisation are recorded too. It has
  // to be reset before `log` goes out of scope.
  miro::EventLog::SetCurrent(&log);
  StageManager& m = Run();
  m.SetSpeed(600, 100);
  m.Move();
  std::vector<std::pair<int, int>> seen;  // (stage, area) after each removal
  int destroyed = 0;
  for (int i = 0; i < 3000 && destroyed < 16; ++i) {
    // Packs both counters into one number, stage 2 and area 3 giving 203, so that a change in
    // either shows. A change counts as one removal, which holds because an area of 40 units takes
    // four frames to pass at ten units a frame.
    const int before = m.GetNoArea() + 100 * m.GetNoStage();
    runtime->Frames(1);
    if (m.GetNoArea() + 100 * m.GetNoStage() != before) {
      ++destroyed;
      seen.emplace_back(m.GetNoStage(), m.GetNoArea());
    }
  }
  miro::EventLog::SetCurrent(nullptr);
  ASSERT_EQ(seen.size(), 16u);
  // The area count runs to the batch size of five, then the stage goes up and the count restarts
  // at 1, not 0. Sixteen removals are three full batches and the first area of the fourth.
  const std::vector<std::pair<int, int>> expected = {{1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {2, 1},
                                                     {2, 2}, {2, 3}, {2, 4}, {2, 5}, {3, 1}, {3, 2},
                                                     {3, 3}, {3, 4}, {3, 5}, {4, 1}};
  EXPECT_EQ(seen, expected);
  std::vector<int> stages;
  int created = 0;
  for (const auto& e : events) {
    if (e["type"] == "stage") stages.push_back(e["num"]);
    if (e["type"] == "area" && e["action"] == "created") ++created;
  }
  // The run begins in stage 1, so only the changes to 2, 3 and 4 are logged.
  EXPECT_EQ(stages, (std::vector<int>{2, 3, 4}));
  // Sixteen areas were removed and at least one more has to be there as ground.
  EXPECT_GE(created, 17);
}

TEST_F(AreaStreamingTest, OnlyTheFirstSlotOfTheFirstBatchIsTheStartArea) {
  List("L", R"("Area/W40","Area/W40","Area/W40","Area/W40","Area/W40")");
  StageManager& m = Run();
  const auto& batch = m.Areas()->PrefabAreas;
  for (size_t i = 1; i < batch.size(); ++i) EXPECT_EQ(batch[i].Name(), "W40") << i;
}

TEST_F(AreaStreamingTest, AnAreaWithoutAFloorCountsAsZeroWide) {
  assets.Write("templates/Area/NoFloor.json",
               R"({"name":"NoFloor","components":[{"type":"AreaBehaviour"}]})");
  Settings(R"("T")", "Area/NoFloor");
  miro::LogCapture log;
  StageManager& m = Run();
  EXPECT_EQ(log.Count(miro::LogLevel::Error, "「Tilemap Ground」がアタッチされていません"), 1);
  EXPECT_EQ(Live(m)[0]->SizeTilemap().x, 0);
  // With a width of 0 the creation mark is 9.6 - 0 / 2 = 9.6, and the start area at x = 0 is
  // already past it, so one frame is enough.
  runtime->Frames(1);
  ASSERT_EQ(Live(m).size(), 2u);  // the next one at once, at the same x
  EXPECT_FLOAT_EQ(Live(m)[1]->GetObject().Position().x, Live(m)[0]->GetObject().Position().x);
}

TEST_F(AreaStreamingTest, AViewWiderThanFiveAreasWaitsForASlotAndTheGroundGoesOn) {
  miro::LogCapture log;
  // 16000 × 600 is 288 units wide, while five areas cover only 200, so the next area is due while
  // the slots are still taken.
  StageManager& m = Run({16000, 600});  // half a view of 144 units: five areas of 40 do not fill it
  m.SetSpeed(600, 100);                 // ten units a frame
  m.Move();
  size_t fewest = 5;
  float nearestEnd = 1e9f;  // the ground's right end, at its lowest over the run
  for (int frame = 0; frame < 300; ++frame) {
    runtime->Frames(1);
    const auto live = Live(m);
    fewest = std::min(fewest, live.size());
    // If no area were alive, `end` would stay at this value and the check on `nearestEnd` would
    // fail.
    float end = -1e9f;
    for (AreaBehaviour* a : live) end = std::max(end, a->GetObject().Position().x + 40);
    nearestEnd = std::min(nearestEnd, end);
  }
  EXPECT_GE(log.Count(miro::LogLevel::Error, "エリアが5つを超えました"), 1);
  EXPECT_GE(fewest, 4u);          // the ground never runs out
  EXPECT_GT(nearestEnd, -20.0f);  // and keeps coming from the right
  EXPECT_GE(m.Areas()->NoStage(), 5);
}

TEST_F(AreaStreamingTest, AnAreaIsAsWideAsItsMapWithAPitAtItsRightEnd) {
  // The Tiled fixture "pitend": 12 columns, the floor stops after 8; the next area must start
  // where the map ends, not where its floor does.
  std::filesystem::copy(
      MIRO_TILED_FIXTURES, assets.Root(),
      std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  assets.Write(
      "templates/Area/Pit.json",
      R"({"name":"Pit","components":[{"type":"AreaBehaviour","tilemapFloor":"Floor#TileMap"}],
                   "map":{"file":"pitend.tmx","origin":[-9.6,-5.4]}})");
  assets.Write("templates/Thing.json", R"({"name":"Thing"})");
  Settings(R"("T")", "Area/Pit");
  StageManager& m = Run();
  m.SetSpeed(60, 100);  // one unit a frame
  m.Move();
  AreaBehaviour* pit = Live(m)[0];
  // The map's 12 columns, not the 8 that have floor.
  EXPECT_EQ(pit->SizeTilemap().x, 12);
  for (int frame = 0; frame < 100 && Live(m).size() == 1; ++frame) runtime->Frames(1);
  ASSERT_EQ(Live(m).size(), 2u);
  EXPECT_NEAR(Live(m)[1]->GetObject().Position().x, pit->GetObject().Position().x + 12, 1e-3);
}

TEST_F(AreaStreamingTest, ATemplateWithoutAreaBehaviourIsReplacedByTheStartArea) {
  assets.Write("templates/Area/Broken.json", R"({"name":"Broken","components":[]})");
  List("L", R"("Area/W40","Area/Broken","Area/W40","Area/W40","Area/W40")");  // slot 1 is Broken
  std::vector<nlohmann::json> events;
  miro::EventLog events_log([&](const nlohmann::json& e) { events.push_back(e); });
  miro::EventLog::SetCurrent(&events_log);
  miro::LogCapture log;
  StageManager& m = Run();
  m.SetSpeed(600, 100);
  m.Move();
  for (int frame = 0; frame < 200; ++frame) runtime->Frames(1);
  miro::EventLog::SetCurrent(nullptr);
  std::vector<std::string> created;
  for (const auto& e : events) {
    if (e["type"] == "area" && e["action"] == "created") created.push_back(e["name"]);
  }
  EXPECT_GE(
      log.Count(miro::LogLevel::Error, "エリアのPrefabに AreaBehaviour がありません: Area/Broken"),
      1);
  // In 200 frames 2000 units go by, about fifty areas of 40, so twenty is a loose lower bound that
  // still spans several batches.
  ASSERT_GE(created.size(), 20u);  // streaming went on past every broken slot
  // Batch 1: the start area, the stand-in for the broken one, then W40s.
  EXPECT_EQ(created[0], "Start");
  EXPECT_EQ(created[1], "Start");
  EXPECT_EQ(created[2], "W40");
  EXPECT_FALSE(Live(m).empty());
}

}  // namespace
