#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "platform/physics/Physics.h"
#include "support/TestRuntime.h"

using miro::BoxCollider;
using miro::Object;
using miro::RigidBody;
using miro::Vec2;
using testing_support::TempAssets;
using testing_support::TestRuntime;

namespace {

/// Notes every contact event its object receives.
struct ContactLog final : miro::Component {
  std::vector<std::string> seen;
  bool destroyOther = false;
  void OnCollisionEnter(const miro::Collision& c) override {
    seen.push_back("enter:" + c.object->Name());
    if (destroyOther) miro::Runtime::Current()->Destroy(*c.object);
  }
  void OnCollisionExit(const miro::Collision& c) override {
    seen.push_back("exit:" + c.object->Name());
  }
  void OnTriggerEnter(const miro::Collision& c) override {
    seen.push_back("trigger:" + c.object->Name());
  }
};

class PhysicsTest : public ::testing::Test {
 protected:
  TempAssets assets;
  TestRuntime rt{assets.Root()};
  miro::PhysicsWorld& physics = rt->Physics();

  BoxCollider& Box(const std::string& name, Vec2 at, Vec2 size, int layer = 0,
                   bool trigger = false) {
    Object& o = rt->CreateObject(name);
    o.SetLocalPosition({at.x, at.y, 0});
    o.SetLayer(layer);
    o.SetActive(false);  // so that the fields are in place when the collider is made
    auto& box = o.AddComponent<BoxCollider>();
    box.size = size;
    box.isTrigger = trigger;
    o.SetActive(true);
    return box;
  }

  /// A dynamic body with its collider on a child, as the character has it.
  RigidBody& Body(const std::string& name, Vec2 at, float gravityScale = 1) {
    Object& o = rt->CreateObject(name);
    o.SetLocalPosition({at.x, at.y, 0});
    o.SetLayer(1);
    Object& shape = rt->CreateObject(name + "Shape", &o);
    auto& box = shape.AddComponent<BoxCollider>();
    box.size = {1, 1};
    RigidBody& rb = o.AddComponent<RigidBody>();
    rb.gravityScale = gravityScale;
    return rb;
  }
};

TEST_F(PhysicsTest, AForceActsForOneStep) {
  RigidBody& rb = Body("runner", {0, 0}, 0);
  rb.AddForce({0, 900});
  rt.Frames(2);  // the first step of the run falls in the second frame
  EXPECT_NEAR(rb.Velocity().y, 18, 1e-3);
  rt.Frames(6);
  EXPECT_NEAR(rb.Velocity().y, 18, 1e-3);  // no further push
  EXPECT_GT(rb.GetObject().Position().y, 0.5f);
}

TEST_F(PhysicsTest, GravityPullsByItsScale) {
  RigidBody& rb = Body("faller", {0, 0}, 3);
  rt.Frames(60);  // 50 steps: one second
  EXPECT_NEAR(rb.Velocity().y, -9.81f * 3, 0.05f);
}

TEST_F(PhysicsTest, LandingIsAnEventForBothSidesAndTheBodyHolder) {
  auto& floor = Box("floor", {0, -1}, {10, 1});
  auto& floorLog = floor.GetObject().AddComponent<ContactLog>();
  RigidBody& rb = Body("runner", {0, 0.5f});
  auto& holderLog = rb.GetObject().AddComponent<ContactLog>();
  auto& shapeLog = rb.GetObject().Children()[0]->AddComponent<ContactLog>();
  rt.Frames(30);
  EXPECT_EQ(floorLog.seen, std::vector<std::string>{"enter:runnerShape"});
  EXPECT_EQ(shapeLog.seen, std::vector<std::string>{"enter:floor"});
  EXPECT_EQ(holderLog.seen, std::vector<std::string>{"enter:floor"});
  EXPECT_NEAR(rb.GetObject().Position().y, 0, 0.05f);  // resting on the floor's top at -0.5
  rb.SetVelocity({0, 10});
  rt.Frames(10);
  EXPECT_EQ(floorLog.seen.back(), "exit:runnerShape");
}

TEST_F(PhysicsTest, TriggersReportEnteringAndDoNotBlock) {
  auto& gate = Box("gate", {0, -2}, {4, 1}, 0, true);
  auto& log = gate.GetObject().AddComponent<ContactLog>();
  RigidBody& rb = Body("runner", {0, 0});
  rt.Frames(60);
  EXPECT_EQ(log.seen, std::vector<std::string>{"trigger:runnerShape"});
  EXPECT_LT(rb.GetObject().Position().y, -4);
}

TEST_F(PhysicsTest, TheLayerMatrixDecidesWhatMeets) {
  TempAssets other;
  other.Write("settings/project.json",
              R"({"layers":["Default","Player","Ghost"],"collisionIgnore":[["Player","Ghost"]]})");
  TestRuntime ghostly(other.Root());
  Object& floor = ghostly->CreateObject("floor");
  floor.SetLayer(2);
  floor.SetLocalPosition({0, -1, 0});
  floor.AddComponent<BoxCollider>().size = {10, 1};
  Object& runner = ghostly->CreateObject("runner");
  runner.SetLayer(1);
  runner.AddComponent<BoxCollider>();
  runner.AddComponent<RigidBody>();
  ghostly.Frames(60);
  EXPECT_LT(runner.Position().y, -2);  // fell through the ghost floor
}

TEST_F(PhysicsTest, ADynamicBodyFollowsAMovedParentAndKeepsItsVelocity) {
  Object& area = rt->CreateObject("area");
  RigidBody& rb = Body("runner", {0, 0}, 0);
  rb.GetObject().SetParent(&area);
  rb.SetVelocity({1, 0});
  rt.Frames(2);
  const float before = rb.GetObject().Position().x;
  area.SetLocalPosition({-5, 0, 0});
  rt.Frames(2);
  EXPECT_NEAR(rb.GetObject().Position().x, before - 5 + 2 * 0.02f * 1, 0.05f);
  EXPECT_NEAR(rb.Velocity().x, 1, 1e-4);
}

/// Scrolls the ground as the stage does: the objects move, and the physics world is told.
struct Scroller final : miro::Component {
  Object* ground = nullptr;
  float perFrame = 1.0f / 6;
  void OnUpdate() override {
    const miro::Vec3 p = ground->LocalPosition();
    ground->SetLocalPosition({p.x - perFrame, p.y, p.z});
    miro::PhysicsWorld::Current().MoveOrigin({-perFrame, 0});
  }
};

TEST_F(PhysicsTest, ABodyStandingOnScrollingGroundStaysExactlyWhereItIs) {
  // Far past the distances at which Box2D's coordinates are moved back near the world's.
  auto& ground = Box("ground", {0, -1}, {400, 1});
  RigidBody& rb = Body("runner", {-5, 0});
  Object& scroller = rt->CreateObject("scroller");
  scroller.AddComponent<Scroller>().ground = &ground.GetObject();
  rt.Frames(30);  // settled on the ground
  const float y = rb.GetObject().Position().y;
  const auto& shape = *rb.GetObject().Children()[0]->GetComponent<BoxCollider>();
  for (int frame = 0; frame < 300; ++frame) {
    rt.Frames(1);
    // Exactly: game code compares the runner's place with where it belongs.
    ASSERT_EQ(rb.GetObject().Position().x, -5.0f) << "frame " << frame;
    ASSERT_NEAR(rb.GetObject().Position().y, y, 1e-4) << "frame " << frame;
    // Asked between steps, the world answers where the runner is, not where the scenery went.
    ASSERT_NEAR(shape.GetBounds().Center().x, -5.0f, 1e-4) << "frame " << frame;
    const auto below = physics.Raycast({-5, 2}, {0, -1}, 10);
    ASSERT_TRUE(below.has_value());
    ASSERT_EQ(below->collider, &shape) << "frame " << frame;
    ASSERT_NEAR(below->point.x, -5.0f, 1e-4);
  }
}

/// Moves its kinematic body up and down inside its parent, one MovePosition a step, as a moving
/// platform does: `amplitude` above and below where it started, once round every `period`.
struct Bobber final : miro::Component {
  float amplitude = 1.5f;
  float period = 2;
  float t = 0;
  miro::Vec3 start;
  void OnStart() override { start = GetObject().LocalPosition(); }
  miro::Vec2 LocalAt(float at) const {
    return {start.x, start.y + amplitude * std::sin(6.2831853f * at / period)};
  }
  void OnFixedUpdate() override {
    t += miro::Runtime::kFixedDeltaTime;
    GetObject().GetComponent<RigidBody>()->MovePosition(
        GetObject().Parent()->TransformPoint(LocalAt(t)));
  }
};

TEST_F(PhysicsTest, AKinematicBodyMovedByPositionCarriesWhatRestsOnIt) {
  // On scrolling ground, as a platform in an area is: the carrying must not depend on it.
  auto& ground = Box("ground", {0, -6}, {400, 1});
  Object& scroller = rt->CreateObject("scroller");
  scroller.AddComponent<Scroller>().ground = &ground.GetObject();
  Object& platform = rt->CreateObject("platform", &ground.GetObject());
  platform.SetLocalPosition({-2, 4, 0});  // its top at y -1.5 in the world
  platform.SetActive(false);
  platform.AddComponent<RigidBody>().bodyType = miro::BodyType::Kinematic;
  platform.AddComponent<BoxCollider>().size = {3, 1};
  Bobber& bob = platform.AddComponent<Bobber>();
  platform.SetActive(true);
  RigidBody& rider = Body("rider", {-5, 0.5f}, 3);
  // The rider scrolls with the ground: it stands where the platform will pass under it.
  rider.GetObject().SetParent(&ground.GetObject());
  rider.GetObject().SetLocalPosition({-2, 5.2f, 0});
  rt.Frames(20);
  float lowest = 1e9f, highest = -1e9f;
  for (int frame = 0; frame < 180; ++frame) {
    rt.Frames(1);
    const float top = platform.GetComponent<BoxCollider>()->GetBounds().max.y;
    const float feet =
        rider.GetObject().Children()[0]->GetComponent<BoxCollider>()->GetBounds().min.y;
    // Standing on it all the way, up and down (a step's travel of slack).
    ASSERT_NEAR(feet, top, 0.08f) << "frame " << frame;
    // The object is where its body went, and where it was asked to be.
    const float asked = ground.GetObject().TransformPoint(bob.LocalAt(bob.t)).y;
    ASSERT_NEAR(platform.Position().y, asked, 1e-3f) << "frame " << frame;
    lowest = std::min(lowest, top);
    highest = std::max(highest, top);
  }
  EXPECT_GT(highest - lowest, 2.8f);  // it really went up and down its three units
}

TEST_F(PhysicsTest, AnEventAboutAnObjectDestroyedEarlierInTheDispatchIsNotDelivered) {
  auto& floor = Box("floor", {0, -1}, {10, 1});
  auto& floorLog = floor.GetObject().AddComponent<ContactLog>();
  floorLog.destroyOther = true;
  RigidBody& rb = Body("runner", {0, 0.5f});
  auto& holderLog = rb.GetObject().AddComponent<ContactLog>();
  rt.Frames(30);
  EXPECT_EQ(floorLog.seen, std::vector<std::string>{"enter:runnerShape"});
  EXPECT_TRUE(holderLog.seen.empty());  // the runner was marked before its half came
}

TEST_F(PhysicsTest, BoundsAreTheWorldBoxOfTheShape) {
  auto& box = Box("box", {2, 3}, {4, 2});
  const miro::Bounds b = box.GetBounds();
  EXPECT_NEAR(b.min.x, 0, 1e-4);
  EXPECT_NEAR(b.max.x, 4, 1e-4);
  EXPECT_NEAR(b.min.y, 2, 1e-4);
  EXPECT_NEAR(b.max.y, 4, 1e-4);
  box.GetObject().SetLocalScale({2, 1});
  rt.Frames(2);  // the collider is remade at the next physics step
  EXPECT_NEAR(box.GetBounds().Size().x, 8, 1e-3);
}

// ---- queries ----

TEST_F(PhysicsTest, CastsReportWhatTheyStartInside) {
  auto& ground = Box("ground", {0, 0}, {4, 2});
  auto hit = physics.CircleCast({0, 0}, 0.25f, {0, -1}, 1);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, &ground);
  EXPECT_EQ(hit->distance, 0);
  auto ray = physics.Raycast({0, 0}, {1, 0}, 1);
  ASSERT_TRUE(ray);
  EXPECT_EQ(ray->distance, 0);
}

TEST_F(PhysicsTest, CastsFindTheFirstColliderOnThePathTriggersIncluded) {
  auto& trigger = Box("trigger", {3, 0}, {1, 1}, 0, true);
  Box("wall", {6, 0}, {1, 1});
  auto hit = physics.CircleCast({0, 0}, 0.5f, {1, 0}, 10);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, &trigger);
  EXPECT_NEAR(hit->distance, 2.0f, 0.02f);  // circle edge meets the box's left face at x = 2.5
  auto ray = physics.Raycast({0, 0}, {1, 0}, 10);
  ASSERT_TRUE(ray);
  EXPECT_NEAR(ray->distance, 2.5f, 0.02f);
  EXPECT_FALSE(physics.CircleCast({0, 0}, 0.5f, {1, 0}, 1.5f));  // stops short
}

TEST_F(PhysicsTest, NothingOnThePathGivesNoHits) {
  Box("aside", {0, 5}, {1, 1});
  std::array<miro::RaycastHit, 5> hits;
  EXPECT_EQ(physics.CircleCastNonAlloc({0, 0}, 0.5f, {1, 0}, 10, hits), 0);
  EXPECT_FALSE(physics.Raycast({0, 0}, {1, 0}, 10));
}

TEST_F(PhysicsTest, AFiveRecordCastKeepsTheFiveNearest) {
  std::vector<BoxCollider*> boxes;
  for (int i = 6; i >= 1; --i)
    boxes.push_back(&Box("b" + std::to_string(i), {2.0f * i, 0}, {1, 1}));
  std::array<miro::RaycastHit, 5> hits;
  ASSERT_EQ(physics.CircleCastNonAlloc({0, 0}, 0.25f, {1, 0}, 20, hits), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(hits[i].collider->GetObject().Name(), "b" + std::to_string(i + 1));
  }
  EXPECT_LT(hits[0].distance, hits[4].distance);
}

TEST_F(PhysicsTest, ALayerMaskLeavesLayersOut) {
  Box("trigger", {3, 0}, {1, 1}, 9, true);
  auto& wall = Box("wall", {6, 0}, {1, 1}, 0);
  const uint32_t withoutTrigger = ~(1u << 9);
  auto hit = physics.CircleCast({0, 0}, 0.5f, {1, 0}, 10, withoutTrigger);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, &wall);
  EXPECT_FALSE(physics.CircleCast({0, 0}, 0.5f, {1, 0}, 10, 0));
}

TEST_F(PhysicsTest, DisablingAColliderActsAtOnce) {
  auto& wall = Box("wall", {3, 0}, {1, 1});
  ASSERT_TRUE(physics.Raycast({0, 0}, {1, 0}, 10));
  wall.SetEnabled(false);
  EXPECT_FALSE(physics.Raycast({0, 0}, {1, 0}, 10));
  wall.SetEnabled(true);
  EXPECT_TRUE(physics.Raycast({0, 0}, {1, 0}, 10));
  wall.GetObject().SetActive(false);
  EXPECT_FALSE(physics.Raycast({0, 0}, {1, 0}, 10));
}

TEST_F(PhysicsTest, DestroyedCollidersLeaveTheWorldAtTheFrameEnd) {
  auto& wall = Box("wall", {3, 0}, {1, 1});
  const size_t bodies = physics.BodyCount();
  rt->Destroy(wall.GetObject());
  EXPECT_FALSE(physics.Raycast({0, 0}, {1, 0}, 10));  // marked: no longer seen
  rt.Frames(1);
  EXPECT_EQ(physics.BodyCount(), bodies - 1);
}

}  // namespace
