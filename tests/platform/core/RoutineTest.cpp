/*
 * Drives coroutine routines through a real runtime one frame at a time and checks in which frame
 * each stretch of code runs. The fixture owns the runtime and one component, and each test starts
 * a routine on that component, steps frames and then compares what the routine recorded. The frame
 * counter stands at 0 until the first step, so "@0" in the trace marks code run inside
 * StartRoutine itself. Expected frame numbers count from there, so an added or dropped step shifts
 * every later expectation in that test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TestRuntime.h"

using miro::NextFrame;
using miro::Routine;
using miro::RoutineHandle;
using miro::Wait;
using miro::WaitUntil;
using testing_support::TempAssets;
using testing_support::TestRuntime;

namespace {

struct Owner final : miro::Component {};

/// Sets a flag when its routine frame is destroyed: shows that a stopped routine is gone.
struct Sentinel {
  // Points at a test's local, which must outlive the routine frame holding the Sentinel.
  bool* destroyed;
  ~Sentinel() { *destroyed = true; }
};

class RoutineTest : public ::testing::Test {
 protected:
  TempAssets assets;
  // Members are built in declaration order, so assets must stay above rt, whose constructor reads
  // its root, and rt above owner.
  TestRuntime rt{assets.Root()};
  Owner& owner = rt->CreateObject("owner").AddComponent<Owner>();
  std::vector<std::string> trace;

  // Steps(n) suspends n times and ends in the frame after its last step: Steps(3) started at frame
  // 0 ends at frame 3.
  Routine Steps(int n) {
    for (int i = 0; i < n; ++i) {
      trace.push_back("step" + std::to_string(i) + "@" + std::to_string(rt->FrameCount()));
      co_await NextFrame();
    }
    trace.push_back("end@" + std::to_string(rt->FrameCount()));
  }
};

TEST_F(RoutineTest, FirstStretchRunsAtOnceThenOncePerFrame) {
  RoutineHandle h = owner.StartRoutine(Steps(3));
  EXPECT_EQ(trace, (std::vector<std::string>{"step0@0"}));
  EXPECT_TRUE(h.IsRunning());
  rt.Frames(1);
  rt.Frames(1);
  EXPECT_EQ(trace, (std::vector<std::string>{"step0@0", "step1@1", "step2@2"}));
  rt.Frames(1);
  EXPECT_EQ(trace.back(), "end@3");
  EXPECT_FALSE(h.IsRunning());
}

TEST_F(RoutineTest, RoutineStartedByARoutineWaitsForTheNextFrame) {
  // The closure needs a name that outlives the routine: the coroutine reaches its captures through
  // the closure object, not through copies in its own frame.
  auto inner = [this]() -> Routine {
    trace.push_back("inner@" + std::to_string(rt->FrameCount()));
    co_await NextFrame();
    trace.push_back("inner-resumed@" + std::to_string(rt->FrameCount()));
  };
  auto outer = [&]() -> Routine {
    co_await NextFrame();
    owner.StartRoutine(inner());
  };
  owner.StartRoutine(outer());
  rt.Frames(1);
  EXPECT_EQ(trace, (std::vector<std::string>{"inner@1"}));
  rt.Frames(1);
  EXPECT_EQ(trace.back(), "inner-resumed@2");
}

// The expected frames fit a step of 1/60 s: 0.2 s at scale 1.2 takes 0.2 * 60 / 1.2 = 10 frames. A
// wait of 0 still costs one frame. At scale 0 the wait does not end within the 40 frames, so
// resumed keeps its initial 0.
struct WaitCase {
  float timeScale;
  double seconds;
  uint64_t resumedAtFrame;
  friend void PrintTo(const WaitCase& c, std::ostream* os) {
    *os << "scale " << c.timeScale << " wait " << c.seconds;
  }
};

class RoutineWaitTest : public RoutineTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(RoutineWaitTest, WaitsScaledSeconds) {
  const WaitCase c = GetParam();
  rt->SetTimeScale(c.timeScale);
  uint64_t resumed = 0;
  auto r = [&]() -> Routine {
    co_await Wait(c.seconds);
    resumed = rt->FrameCount();
  };
  owner.StartRoutine(r());
  rt.Frames(40);
  EXPECT_EQ(resumed, c.resumedAtFrame);
}

INSTANTIATE_TEST_SUITE_P(Scales, RoutineWaitTest,
                         ::testing::Values(WaitCase{1.0f, 0.2, 12}, WaitCase{2.0f, 0.2, 6},
                                           WaitCase{1.2f, 0.2, 10}, WaitCase{1.0f, 0.0, 1},
                                           WaitCase{0.0f, 0.1, 0}));

TEST_F(RoutineTest, WaitUntilIsFirstCheckedInTheNextFrame) {
  bool open = true;
  int checks = 0;
  uint64_t resumed = 0;
  auto r = [&]() -> Routine {
    co_await WaitUntil([&] {
      ++checks;
      return open;
    });
    resumed = rt->FrameCount();
  };
  owner.StartRoutine(r());
  EXPECT_EQ(checks, 0);
  rt.Frames(1);
  EXPECT_EQ(resumed, 1u);

  // The second routine starts at frame 1 and its condition fails in frames 2 to 4, so opening it
  // lets the routine go on in frame 5.
  open = false;
  resumed = 0;
  owner.StartRoutine(r());
  rt.Frames(3);
  EXPECT_EQ(resumed, 0u);
  open = true;
  rt.Frames(1);
  EXPECT_EQ(resumed, 5u);
}

TEST_F(RoutineTest, AwaitingARoutineGoesOnInTheFrameItEnds) {
  auto outer = [&]() -> Routine {
    co_await Steps(2);
    trace.push_back("after@" + std::to_string(rt->FrameCount()));
  };
  owner.StartRoutine(outer());
  rt.Frames(2);
  EXPECT_EQ(trace, (std::vector<std::string>{"step0@0", "step1@1", "end@2", "after@2"}));
}

TEST_F(RoutineTest, AwaitingARoutineThatEndsAtOnceDoesNotWait) {
  auto empty = []() -> Routine { co_return; };
  bool after = false;
  auto outer = [&]() -> Routine {
    co_await empty();
    after = true;
  };
  owner.StartRoutine(outer());
  EXPECT_TRUE(after);
}

TEST_F(RoutineTest, WaitingOnAStartedRoutineResumesWhenItEnds) {
  Owner& other = rt->CreateObject("other").AddComponent<Owner>();
  auto waiter = [&]() -> Routine {
    // Here a handle is awaited, not a Routine: the steps belong to other while the waiter belongs
    // to owner.
    co_await other.StartRoutine(Steps(3));
    trace.push_back("waiter@" + std::to_string(rt->FrameCount()));
  };
  owner.StartRoutine(waiter());
  rt.Frames(3);
  EXPECT_EQ(trace.back(), "waiter@3");
  EXPECT_EQ(trace[trace.size() - 2], "end@3");
}

TEST_F(RoutineTest, WaitingOnARoutineWhoseOwnerDiesGoesOnAtTheNextPass) {
  Owner& other = rt->CreateObject("other").AddComponent<Owner>();
  bool went = false;
  auto waiter = [&]() -> Routine {
    co_await other.StartRoutine(Steps(100));
    went = true;
  };
  owner.StartRoutine(waiter());
  rt->Destroy(other.GetObject());
  rt.Frames(1);  // the other object goes at the end of this frame
  EXPECT_FALSE(went);
  rt.Frames(1);
  EXPECT_TRUE(went);
}

TEST_F(RoutineTest, RoutineDiesWithItsOwnerAtTheEndOfTheFrame) {
  bool destroyed = false;
  int steps = 0;
  auto r = [&]() -> Routine {
    Sentinel s{&destroyed};
    for (;;) {
      ++steps;
      co_await NextFrame();
    }
  };
  RoutineHandle h = owner.StartRoutine(r());
  rt.Frames(2);
  rt->Destroy(owner.GetObject());
  EXPECT_FALSE(destroyed);
  rt.Frames(1);  // still resumed in the frame of the destruction, then removed
  // One step at the start, two in the first two frames and one in the frame of the destruction.
  EXPECT_EQ(steps, 4);
  EXPECT_TRUE(destroyed);
  EXPECT_FALSE(h.IsRunning());
  rt.Frames(2);
  EXPECT_EQ(steps, 4);
}

TEST_F(RoutineTest, StopFromInsideEndsTheRoutineAtItsNextWait) {
  RoutineHandle self;
  int after = 0;
  auto r = [&]() -> Routine {
    // This wait is needed because the first stretch runs inside StartRoutine, before self has been
    // assigned the handle.
    co_await NextFrame();
    owner.StopRoutine(self);
    ++after;
    co_await NextFrame();
    ++after;
  };
  self = owner.StartRoutine(r());
  rt.Frames(3);
  EXPECT_EQ(after, 1);
  EXPECT_FALSE(self.IsRunning());
}

TEST_F(RoutineTest, AFailingRoutineIsReportedAndEnds) {
  miro::LogCapture log;
  auto failing = []() -> Routine {
    co_await NextFrame();
    throw std::runtime_error("broken step");
  };
  auto outer = [&]() -> Routine {
    co_await failing();
    trace.push_back("not reached");
  };
  RoutineHandle h = owner.StartRoutine(outer());
  rt.Frames(2);
  EXPECT_FALSE(h.IsRunning());
  EXPECT_TRUE(trace.empty());
  // The exception passes from the awaited routine into outer and ends both, yet is logged once,
  // not once per routine.
  EXPECT_EQ(log.Count(miro::LogLevel::Error, "broken step"), 1);
}

}  // namespace
