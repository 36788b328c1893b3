/*
 * Drives a runtime through whole frames and checks object lifetime, hook order, time scaling,
 * transforms and scene loading. Probe components write their hooks into a trace owned by the
 * fixture, and tests compare it with the exact order expected. Creation shows in the trace at
 * once, while starting, updating and the removal of destroyed objects need a frame, so most tests
 * alternate a change with rt.Frames. Handles show whether an object is still there without
 * touching a reference that may be dead.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TestRuntime.h"

using miro::Handle;
using miro::Object;
using testing_support::TempAssets;
using testing_support::TestRuntime;

namespace {

// Points at the running test's trace and is null between tests, when Note drops what it is given.
std::vector<std::string>* gTrace = nullptr;

/// Records its hooks in the shared trace as "name.Hook".
struct Probe final : miro::Component {
  // The label comes through the constructor because OnCreate already runs inside AddComponent; set
  // afterwards, it would be missing from the first entry.
  explicit Probe(std::string l = "") : label(std::move(l)) {}
  std::string label;
  int fixedSteps = 0;
  void Note(const char* hook) {
    if (gTrace) gTrace->push_back(label + "." + hook);
  }
  void OnCreate() override { Note("OnCreate"); }
  void OnStart() override { Note("OnStart"); }
  void OnUpdate() override { Note("OnUpdate"); }
  // Counted but not traced, so the expected traces do not depend on how many physics steps fall
  // into a frame.
  void OnFixedUpdate() override { ++fixedSteps; }
  void OnDestroy() override { Note("OnDestroy"); }
};

// A type of its own with no behaviour, so that lookups for it and for Probe can give different
// answers.
struct Counter final : miro::Component {};

class RuntimeTest : public ::testing::Test {
 public:
  void SetUp() override { gTrace = &trace; }
  // Runs before the fixture's members are destroyed, so hooks called while rt shuts down are not
  // recorded.
  void TearDown() override { gTrace = nullptr; }

  Probe& MakeProbe(const std::string& label, Object* parent = nullptr) {
    return rt->CreateObject(label, parent).AddComponent<Probe>(label);
  }

  std::vector<std::string> trace;
  TempAssets assets;
  // Declared after assets because it is built from their root; being destroyed in reverse order,
  // it also goes before them and before the trace.
  TestRuntime rt{assets.Root()};
};

TEST_F(RuntimeTest, DestroyTakesEffectAtTheEndOfTheFrame) {
  Probe& parent = MakeProbe("parent");
  Probe& child = MakeProbe("child", &parent.GetObject());
  Handle<Object> parentHandle = parent.GetObject().GetHandle();
  Handle<Probe> childHandle(&child);
  rt.Frames(1);
  // Drops the create, start and update entries of the first frame, leaving only what follows the
  // Destroy.
  trace.clear();

  rt->Destroy(parent.GetObject());
  // Marked, not gone: the rest of the step still sees it, but it gets no more hooks.
  EXPECT_TRUE(parentHandle);
  EXPECT_TRUE(childHandle);
  EXPECT_TRUE(childHandle->GetObject().IsDestroying());
  rt.Frames(1);
  EXPECT_FALSE(parentHandle);
  EXPECT_FALSE(childHandle);
  EXPECT_EQ(trace, (std::vector<std::string>{"parent.OnDestroy", "child.OnDestroy"}));
  EXPECT_TRUE(rt->RootObjects().empty());
}

TEST_F(RuntimeTest, HandlesToRemovedObjectsStayEmptyWhenSlotsAreReused) {
  Object& first = rt->CreateObject("first");
  Handle<Object> old = first.GetHandle();
  // Read before Destroy, since the reference first is dead once the frame has run.
  const uint32_t oldIndex = first.SlotIndex();
  rt->Destroy(first);
  rt.Frames(1);
  Object& second = rt->CreateObject("second");  // takes the freed slot
  EXPECT_EQ(second.SlotIndex(), oldIndex);
  EXPECT_FALSE(old);
  EXPECT_EQ(second.GetHandle().Get(), &second);
}

TEST_F(RuntimeTest, HandlesFromAnEarlierRuntimeReadEmpty) {
  Handle<Object> fromOther;
  {
    TempAssets otherAssets;
    TestRuntime other(otherAssets.Root());
    fromOther = other->CreateObject("elsewhere").GetHandle();
    EXPECT_TRUE(fromOther);
  }
  // Made after the other runtime is gone: a handle matched by slot alone could find this object
  // instead.
  rt->CreateObject("here");
  EXPECT_FALSE(fromOther);
}

TEST_F(RuntimeTest, LookupByTypeSeesLiveActiveComponentsOnly) {
  EXPECT_TRUE(rt->FindComponents<Counter>().empty());
  Counter& a = rt->CreateObject("a").AddComponent<Counter>();
  EXPECT_EQ(rt->FindComponents<Counter>(), std::vector<Counter*>{&a});
  Counter& b = rt->CreateObject("b").AddComponent<Counter>();
  EXPECT_EQ(rt->FindComponents<Counter>(), (std::vector<Counter*>{&a, &b}));
  b.GetObject().SetActive(false);
  EXPECT_EQ(rt->FindComponents<Counter>(), std::vector<Counter*>{&a});
  b.GetObject().SetActive(true);
  a.GetObject().SetActive(false);
  EXPECT_EQ(rt->FindComponent<Counter>(), &b);  // the first one that is live and active
  a.GetObject().SetActive(true);
  EXPECT_EQ(rt->FindComponent<Counter>(), &a);
  b.GetObject().SetActive(false);
  // No frame runs after this, so the empty result shows that a marked object leaves lookups
  // immediately; b is out because it is inactive.
  rt->Destroy(a.GetObject());
  EXPECT_TRUE(rt->FindComponents<Counter>().empty());
  EXPECT_EQ(rt->FindComponent<Counter>(), nullptr);
  EXPECT_TRUE(rt->FindComponents<Probe>().empty());
  EXPECT_EQ(rt->FindComponent<Probe>(), nullptr);
}

TEST_F(RuntimeTest, HooksRunInFrameOrder) {
  MakeProbe("a");
  EXPECT_EQ(trace, std::vector<std::string>{"a.OnCreate"});
  rt.Frames(2);
  EXPECT_EQ(trace,
            (std::vector<std::string>{"a.OnCreate", "a.OnStart", "a.OnUpdate", "a.OnUpdate"}));
}

TEST_F(RuntimeTest, AComponentMadeDuringUpdateStartsInTheNextFrame) {
  struct Spawner final : miro::Component {
    // Has no initial value, so it must be set before the first frame calls OnUpdate.
    RuntimeTest* test;
    bool done = false;
    void OnUpdate() override {
      if (!done) test->MakeProbe("late");
      done = true;
    }
  };
  rt->CreateObject("spawner").AddComponent<Spawner>().test = this;
  rt.Frames(1);
  // The new probe is created in the middle of the frame, but its start and first update wait for
  // the next one.
  EXPECT_EQ(trace, std::vector<std::string>{"late.OnCreate"});
  rt.Frames(1);
  EXPECT_EQ(trace, (std::vector<std::string>{"late.OnCreate", "late.OnStart", "late.OnUpdate"}));
}

TEST_F(RuntimeTest, InactiveObjectsAreCreatedWhenFirstActivated) {
  Object& parent = rt->CreateObject("parent");
  parent.SetActive(false);
  Probe& p = MakeProbe("inside", &parent);
  rt.Frames(1);
  EXPECT_TRUE(trace.empty());
  parent.SetActive(true);
  // OnCreate runs inside SetActive, before any frame.
  EXPECT_EQ(trace, std::vector<std::string>{"inside.OnCreate"});
  parent.SetActive(false);
  // Switching off and on again must not bring a second OnCreate.
  parent.SetActive(true);
  rt.Frames(1);
  EXPECT_EQ(trace,
            (std::vector<std::string>{"inside.OnCreate", "inside.OnStart", "inside.OnUpdate"}));
  EXPECT_EQ(p.label, "inside");
}

struct StepCase {
  float timeScale;
  double frameDelta;
  int frames;
  int fixedSteps;
  // Lets GoogleTest print a case in words instead of as raw bytes.
  friend void PrintTo(const StepCase& c, std::ostream* os) {
    *os << "scale " << c.timeScale << " delta " << c.frameDelta << " x" << c.frames;
  }
};

class FixedStepTest : public RuntimeTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(FixedStepTest, StepsFollowScaledTime) {
  const StepCase c = GetParam();
  Probe& p = MakeProbe("p");
  int hooks = 0;
  rt->AddFixedStepHook([&] {
    ++hooks;
    // Inside a fixed step DeltaTime reads as the step's length, not the frame's.
    EXPECT_FLOAT_EQ(rt->DeltaTime(), miro::Runtime::kFixedDeltaTime);
  });
  rt->SetTimeScale(c.timeScale);
  rt.Frames(c.frames, c.frameDelta);
  EXPECT_EQ(p.fixedSteps, c.fixedSteps);
  EXPECT_EQ(hooks, c.fixedSteps);
}

INSTANTIATE_TEST_SUITE_P(
    Scales, FixedStepTest,
    ::testing::Values(StepCase{1.0f, 1.0 / 60, 60, 50},  // one second of 60 frames
                      StepCase{1.2f, 1.0 / 60, 60, 60},  // faster time, more steps
                      StepCase{0.0f, 1.0 / 60, 60, 0},   // paused
                      StepCase{1.0f, 0.02, 10, 10},
                      StepCase{1.0f, 1.0, 3,
                               3 * miro::Runtime::kMaxFixedStepsPerFrame}));  // capped

TEST_F(RuntimeTest, DeltaTimeAndGameTimeAreScaled) {
  rt->SetTimeScale(2.0f);
  rt.Frames(30);
  // 30 frames of 1/60 s are 0.5 s, doubled to 1 s; the tolerance allows for rounding in the sum.
  EXPECT_NEAR(rt->GameTime(), 1.0, 1e-5);
  EXPECT_FLOAT_EQ(rt->DeltaTime(), 2.0f / 60);
  EXPECT_FLOAT_EQ(rt->UnscaledDeltaTime(), 1.0f / 60);
}

TEST_F(RuntimeTest, TimeScaleObserverSeesChangesOnly) {
  std::vector<float> seen;
  rt->onTimeScaleChanged = [&](float v) { seen.push_back(v); };
  // The scale is already 1, so this is no change and is missing from the expected list.
  rt->SetTimeScale(1.0f);
  rt->SetTimeScale(1.05f);
  rt->SetTimeScale(1.05f);
  rt->SetTimeScale(1.0f);
  EXPECT_EQ(seen, (std::vector<float>{1.05f, 1.0f}));
}

TEST_F(RuntimeTest, WorldPositionsFollowParents) {
  Object& parent = rt->CreateObject("parent");
  parent.SetLocalPosition({10, 2, 0});
  parent.SetLocalScale({2, 2});
  Object& child = rt->CreateObject("child", &parent);
  child.SetLocalPosition({1, 1, 0});
  // The parent's scale applies before its position: 10 + 2 * 1 = 12 and 2 + 2 * 1 = 4.
  EXPECT_EQ(child.Position(), (miro::Vec3{12, 4, 0}));
  child.SetPosition({0, 0, 0});
  // Setting a world position solves backwards for the local one: (0 - 10) / 2 = -5 and (0 - 2) / 2
  // = -1.
  EXPECT_EQ(child.LocalPosition(), (miro::Vec3{-5, -1, 0}));
  // Re-parenting keeps the world position.
  child.SetParent(nullptr);
  EXPECT_EQ(child.Position(), (miro::Vec3{0, 0, 0}));
  parent.SetLocalRotation(90);
  Object& rotated = rt->CreateObject("rotated", &parent);
  rotated.SetLocalPosition({1, 0, 0});
  // Local (1, 0) is scaled to (2, 0), turned a quarter counter-clockwise to (0, 2), then moved by
  // (10, 2) to (10, 4).
  EXPECT_NEAR(rotated.Position().x, 10, 1e-5);
  EXPECT_NEAR(rotated.Position().y, 4, 1e-5);
}

TEST_F(RuntimeTest, SceneLoadKeepsPersistentObjectsOnly) {
  assets.Write("scenes/Empty.json", R"({"objects":[{"name":"fromScene"}]})");
  Object& kept = rt->CreateObject("kept");
  Object& child = rt->CreateObject("child", &kept);
  rt->DontDestroyOnLoad(child);  // the whole top-level object survives
  Handle<Object> gone = rt->CreateObject("gone").GetHandle();
  std::vector<std::string> loaded;
  rt->onSceneLoaded = [&](const std::string& name) { loaded.push_back(name); };

  rt->LoadScene("Empty");
  // Outside a frame LoadScene acts at once, so no rt.Frames is needed before these checks.
  EXPECT_FALSE(gone);
  ASSERT_EQ(rt->RootObjects().size(), 2u);
  EXPECT_EQ(rt->RootObjects()[0]->Name(), "kept");
  EXPECT_EQ(rt->RootObjects()[1]->Name(), "fromScene");
  EXPECT_EQ(loaded, std::vector<std::string>{"Empty"});
  EXPECT_EQ(rt->SceneName(), "Empty");
}

TEST_F(RuntimeTest, SceneLoadInsideAFrameHappensAtItsEnd) {
  assets.Write("scenes/Next.json", R"({"objects":[]})");
  struct Loader final : miro::Component {
    void OnUpdate() override { miro::Runtime::Current()->LoadScene("Next"); }
  };
  Handle<Object> old = rt->CreateObject("old").GetHandle();
  rt->CreateObject("loader").AddComponent<Loader>();
  // The load asked for during the update is done when this one frame returns, and it removes the
  // loader along with the rest.
  rt.Frames(1);
  EXPECT_EQ(rt->SceneName(), "Next");
  EXPECT_FALSE(old);
}

TEST_F(RuntimeTest, AMissingSceneIsReportedAndLeavesAnEmptyScene) {
  miro::LogCapture log;
  rt->CreateObject("old");
  rt->LoadScene("NoSuchScene");
  EXPECT_EQ(log.Count(miro::LogLevel::Error, "NoSuchScene.json: no such scene file"), 1);
  EXPECT_TRUE(rt->RootObjects().empty());
  // The runtime must still be able to run frames after a failed load.
  rt.Frames(2);
}

TEST_F(RuntimeTest, AFailingHookIsReportedAndTheFrameGoesOn) {
  struct Broken final : miro::Component {
    void OnUpdate() override { throw std::runtime_error("bad data"); }
  };
  miro::LogCapture log;
  rt->CreateObject("broken").AddComponent<Broken>();
  // Made after the broken object, so its update in the trace shows that the frame went on past the
  // exception.
  MakeProbe("ok");
  rt.Frames(1);
  EXPECT_EQ(log.Count(miro::LogLevel::Error, "OnUpdate: bad data"), 1);
  EXPECT_EQ(trace.back(), "ok.OnUpdate");
}

TEST_F(RuntimeTest, OnDestroyMayDestroyMoreObjects) {
  struct Chain final : miro::Component {
    Handle<Object> next;
    void OnDestroy() override {
      // Adds to the removals while they are being carried out; both objects must be gone after the
      // same frame. The handle is asked first because the object may already have been removed.
      if (Object* n = next.Get()) miro::Runtime::Current()->Destroy(*n);
    }
  };
  Object& a = rt->CreateObject("a");
  Handle<Object> b = rt->CreateObject("b").GetHandle();
  a.AddComponent<Chain>().next = b;
  rt->Destroy(a);
  rt.Frames(1);
  EXPECT_FALSE(b);
  EXPECT_TRUE(rt->RootObjects().empty());
}

}  // namespace
