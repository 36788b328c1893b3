#include <gtest/gtest.h>

#include <chrono>

#include "app/FramePacer.h"

namespace {

using Clock = FramePacer::Clock;
using std::chrono::duration;
using std::chrono::duration_cast;

double Seconds(Clock::duration d) {
  return duration<double>(d).count();
}

TEST(FramePacerTest, DeadlinesKeepTheRateWhenEveryWakeIsLate) {
  for (const int fps : {60, 120}) {
    FramePacer pacer;
    const Clock::time_point start{};
    Clock::time_point now = start;
    Clock::time_point deadline{};
    const auto late =
        duration_cast<Clock::duration>(duration<double>(0.0007));  // each sleep overshoots
    for (int frame = 0; frame < 10 * fps; ++frame) {
      deadline = pacer.Next(now, fps);
      now = deadline + late;
    }
    // Ten seconds of frames end ten seconds after the start, not ten seconds plus the overshoots.
    EXPECT_NEAR(Seconds(deadline - start), 10.0, 1e-6) << fps << " Hz";
  }
}

TEST(FramePacerTest, AStallOrANewRateStartsTheDeadlinesOver) {
  FramePacer pacer;
  const Clock::time_point start{};
  EXPECT_NEAR(Seconds(pacer.Next(start, 60) - start), 1.0 / 60, 1e-9);
  // Half a second lost: no burst of frames to catch up, the next one a period after the stall.
  const Clock::time_point stalled = start + duration_cast<Clock::duration>(duration<double>(0.5));
  EXPECT_NEAR(Seconds(pacer.Next(stalled, 60) - stalled), 1.0 / 60, 1e-9);
  const Clock::time_point later =
      stalled + duration_cast<Clock::duration>(duration<double>(1.0 / 60));
  EXPECT_NEAR(Seconds(pacer.Next(later, 120) - later), 1.0 / 120, 1e-9);
}

}  // namespace
