// The beat between a death and the result, in a real run: the character falls or is pushed out
// of the view by real physics, comes back in at that edge in its hurt pose, the view fades, and
// only then does the run end.
#include <string>

#include "frame/SimpleFadeManager.h"
#include "platform/render/Camera.h"
#include "player/RunFixture.h"

namespace {

struct BeatCase {
  const char* name;
  miro::Vec2 sendTo;  // where the character is put to leave the view
  const char* zone;
  const char* sound;
  const char* cause;
  friend void PrintTo(const BeatCase& c, std::ostream* os) { *os << c.name; }
};

class DeathBeatTest : public run_test::RunFixture, public ::testing::WithParamInterface<BeatCase> {
 protected:
  uint64_t Frame() const { return (*rt)->FrameCount(); }
  uint64_t FrameOf(const std::string& type) const {
    const auto found = Of(type);
    return found.empty() ? 0 : found[0]["frame"].get<uint64_t>();
  }
};

TEST_P(DeathBeatTest, TheCharacterComesBackAtTheEdgeItLeftAndTheViewFadesBeforeTheResult) {
  const BeatCase c = GetParam();
  const miro::Camera* camera = miro::Camera::Main();
  ASSERT_NE(camera, nullptr);
  const miro::Vec2 half = camera->HalfExtents((*rt)->ScreenSize());
  const miro::Vec2 centre = camera->GetObject().Position().xy();
  const float left = centre.x - half.x, bottom = centre.y - half.y;
  // The body's box from the object's position: once the beat starts its colliders are off.
  const miro::Bounds box = player->PlayerBounds();
  const miro::Vec3 at = player->GetObject().Position();
  const miro::Vec2 low{box.min.x - at.x, box.min.y - at.y};
  const miro::Vec2 size = box.Size();

  player->GetObject().SetPosition({c.sendTo.x, c.sendTo.y, 0});
  for (int i = 0; i < 60 && Of("zone").empty(); ++i) Frames(1);
  ASSERT_EQ(Of("zone").size(), 1u);
  EXPECT_EQ(Of("zone")[0]["name"], c.zone);
  const uint64_t left_view = Frame();
  bool heard = false;
  for (const auto& e : Of("sound")) heard |= e["key"] == c.sound && e["frame"] == left_view;
  EXPECT_TRUE(heard) << c.sound << " when the zone fires";

  // Through the beat: the run goes on until the view has faded; somewhere in it the whole
  // character is back inside the view, against the edge it left.
  bool posed = false;
  const miro::Handle<Player> body = miro::HandleTo(player);
  while (Of("gameover").empty() && Frame() < left_view + 300) {
    Frames(1);
    if (!body) break;  // the scene has changed
    const miro::Vec3 p = body->GetObject().Position();
    const float minX = p.x + low.x, minY = p.y + low.y;
    if (std::string(c.cause) == "fall") {
      posed |= minY > bottom + 0.5f && minY + size.y < bottom + 4.0f && minX > left;
    } else {
      posed |= minX >= left && minX + size.x < left + 2.5f && minY > bottom;
    }
    if (Of("gameover").empty()) {
      EXPECT_EQ(Of("death").size(), 0u);
    }
  }
  EXPECT_TRUE(posed) << "the character was never seen back at the edge";
  const uint64_t over = FrameOf("gameover");
  ASSERT_GT(over, 0u);
  // Pop, hold, drop and fade: about a second, never the same step as the zone.
  EXPECT_GE(over - left_view, 50u);
  EXPECT_LE(over - left_view, 120u);
  ASSERT_EQ(Of("death").size(), 1u);
  EXPECT_EQ(Of("death")[0]["cause"], c.cause);
  EXPECT_EQ(FrameOf("death"), over);
  EXPECT_GT(SimpleFadeManager::GetInstance()->FadeAlpha(), 0.8f) << "faded before the result";

  // The result comes out of the cover.
  Frames(40);
  EXPECT_EQ((*rt)->SceneName(), "OutGameScene");
  EXPECT_EQ(SimpleFadeManager::GetInstance()->FadeAlpha(), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeathBeatTest,
    ::testing::Values(
        BeatCase{"fall", {-5, -7.5f}, "UnderFloorGameOverCollider", "SE_Fall", "fall"},
        BeatCase{"crush", {-12.0f, -1.7f}, "CrushingGameOverCollider", "SE_Damage", "crush"}),
    [](const auto& info) { return std::string(info.param.name); });

using DeathBeatAfterHitTest = run_test::RunFixture;

TEST_F(DeathBeatAfterHitTest, AFallDuringAHitsDeathLetsTheDeathAnimationEndTheRun) {
  player->Damage();
  const uint64_t hit = (*rt)->FrameCount();
  Frames(5);
  player->GetObject().SetPosition({-5, -7.5f, 0});
  for (int i = 0; i < 200 && Of("gameover").empty(); ++i) Frames(1);
  ASSERT_EQ(Of("zone").size(), 1u);
  ASSERT_EQ(Of("gameover").size(), 1u);
  ASSERT_EQ(Of("death").size(), 1u);
  EXPECT_EQ(Of("death")[0]["cause"], "damage");
  // The death animation (a second) and half a second: the fall cut nothing short.
  EXPECT_NEAR(static_cast<double>(Of("gameover")[0]["frame"].get<uint64_t>() - hit), 90, 3);
  for (const auto& e : Of("sound")) EXPECT_NE(e["key"], "SE_Fall");
}

}  // namespace
