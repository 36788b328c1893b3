// The demo autopilot's idea of what comes: the boxes it sees in a real run (the newer things
// among them, with their own ways), and the character followed through them as the game would
// move it. Each case is checked against what the game does with the same thing.
#include <algorithm>

#include "enemy/Hopper.h"
#include "ingame/DemoLookAhead.h"
#include "player/RunFixture.h"
#include "stage/AreaMover.h"

namespace {

using demo::Scene;

class DemoLookAheadTest : public run_test::RunFixture {
 protected:
  Scene Look() {
    return demo::Look(*player, *controller,
                      KaloInGameManager::GetInstance()->Stage()->Areas()->SpeedAreaMove);
  }
  /// The box of the collider on this object, from a look.
  static const Scene::Box* BoxOf(const Scene& scene, const miro::Object& o) {
    const miro::Bounds b = o.GetComponentInChildren<miro::BoxCollider>()->GetBounds();
    for (const Scene::Box& box : scene.boxes) {
      if (box.bounds.min.x == b.min.x && box.bounds.min.y == b.min.y) return &box;
    }
    return nullptr;
  }
  /// The character standing on flat ground, nothing around: a scene to put boxes in.
  Scene Empty() {
    Scene s = Look();
    s.boxes.clear();
    s.tracks.clear();
    s.vy = 0;
    return s;
  }
  /// A box of ground under the character's feet, `width` wide, moving with the ground.
  static Scene::Box Ground(const Scene& s, float width, Scene::Kind kind) {
    Scene::Box b;
    b.bounds = {{s.player.min.x - 1, s.player.min.y - 1},
                {s.player.min.x - 1 + width, s.player.min.y}};
    b.kind = kind;
    return b;
  }
};

TEST_F(DemoLookAheadTest, ItSeesTheNewerThingsForWhatTheyAreAndWhereTheyGo) {
  StopStage();
  const miro::Vec2 feet = Feet();
  miro::Object* hopper = Spawn("Enemy/Hopper", {feet.x + 3, feet.y});
  miro::Object* spring = Spawn("Gimmick/Spring", {feet.x + 6, feet.y - 1});
  miro::Object* platform = Spawn("Gimmick/MovingPlatform", {feet.x + 8, feet.y + 2});
  Frames(5);
  const Scene scene = Look();
  const Scene::Box* h = BoxOf(scene, *hopper);
  const Scene::Box* s = BoxOf(scene, *spring);
  const Scene::Box* p = BoxOf(scene, *platform);
  ASSERT_TRUE(h && s && p);
  EXPECT_EQ(h->kind, Scene::Kind::Stompable);
  EXPECT_EQ(s->kind, Scene::Kind::Spring);
  EXPECT_NEAR(s->springSpeed, 950 * 0.02f, 1e-3);  // the spring's push for one step
  EXPECT_EQ(s->springJumps, 1);
  EXPECT_EQ(p->kind, Scene::Kind::Floor);
  EXPECT_LT(s->track, 0) << "a spring stays where it is";
  // What moves on its own comes with its way, step by step, as it says it will go.
  ASSERT_GE(h->track, 0);
  ASSERT_GE(p->track, 0);
  const auto& way = scene.tracks[static_cast<size_t>(h->track)];
  const AreaMover* mover = hopper->GetComponent<AreaMover>();
  for (int i : {0, 20, demo::kSteps - 1}) {
    const miro::Vec2 said = mover->OffsetAhead(static_cast<float>(i + 1) * demo::kStep, 0);
    EXPECT_NEAR(way[static_cast<size_t>(i)].y, said.y - mover->Offset().y, 1e-4) << i;
  }
  EXPECT_GT(std::max_element(way.begin(), way.end(), [](auto a, auto b) { return a.y < b.y; })->y,
            1.0f)
      << "it sees the hop coming";
}

TEST_F(DemoLookAheadTest, ASpringThrowsTheCharacterAsHighAsTheGameDoes) {
  Scene s = Empty();
  // Running onto a pad level with the ground: the ground stops, the pad goes on.
  s.boxes.push_back(Ground(s, 1.2f, Scene::Kind::Floor));
  Scene::Box pad = Ground(s, 1, Scene::Kind::Spring);
  pad.bounds.min.x += 1.2f;
  pad.bounds.max.x = pad.bounds.min.x + 1;
  pad.vx = -10;
  s.boxes[0].vx = -10;
  pad.springSpeed = 19;
  pad.springJumps = 1;
  s.boxes.push_back(pad);
  // Far ground to come down on.
  Scene::Box far = Ground(s, 40, Scene::Kind::Floor);
  far.bounds.min.x += 14;
  far.bounds.max.x += 14;
  far.vx = -10;
  s.boxes.push_back(far);
  // Without a tap: thrown up by the pad and alive at the end of the plan, though nothing else
  // would have carried it over the gap.
  EXPECT_TRUE(demo::Simulate(s, {}, 0).safe);
  s.boxes[1].kind = Scene::Kind::Floor;  // an ordinary cell instead: it falls into the gap
  EXPECT_FALSE(demo::Simulate(s, {}, 0).safe);
}

TEST_F(DemoLookAheadTest, ARisingPlatformCarriesTheCharacterAndAHopOverheadIsNoHit) {
  Scene s = Empty();
  Scene::Box lift = Ground(s, 3, Scene::Kind::Floor);
  lift.track = 0;
  s.tracks.push_back({});
  for (int i = 0; i < demo::kSteps; ++i) s.tracks[0].push_back({0, 0.02f * (i + 1)});
  s.boxes.push_back(lift);
  EXPECT_TRUE(demo::Simulate(s, {}, 0).safe) << "carried up";
  // Carried up into a low ceiling, it is crushed: it goes up with the platform.
  Scene::Box ceiling = Ground(s, 3, Scene::Kind::Solid);
  ceiling.bounds.min.y = s.player.max.y + 0.5f;
  ceiling.bounds.max.y = ceiling.bounds.min.y + 1;
  s.boxes.push_back(ceiling);
  EXPECT_FALSE(demo::Simulate(s, {}, 0).safe) << "lifted into the ceiling";
  s.boxes.pop_back();
  // A hopper in the character's way, up in the air while it passes under: no hit; the same
  // hopper sitting still would be one.
  Scene::Box hopper;
  hopper.kind = Scene::Kind::Stompable;
  hopper.bounds = {{s.player.max.x + 0.5f, s.player.min.y + 0.05f},
                   {s.player.max.x + 1.1f, s.player.min.y + 0.55f}};
  hopper.vx = -10;
  s.boxes[0].track = -1;
  s.boxes[0].bounds.max.x += 40;
  s.boxes[0].vx = -10;
  s.boxes.push_back(hopper);
  const auto still = demo::Simulate(s, {}, 0);
  EXPECT_FALSE(still.safe) << "runs into a sitting hopper";
  s.boxes[1].track = 1;
  s.tracks.push_back({});
  for (int i = 0; i < demo::kSteps; ++i) s.tracks[1].push_back({0, i < 2 ? 0.0f : 1.7f});
  EXPECT_TRUE(demo::Simulate(s, {}, 0).safe) << "runs under it while it is up";
}

}  // namespace
