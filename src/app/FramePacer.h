#pragma once

#include <chrono>

/// When the window's frames should start, at a steady rate: each deadline comes one period after
/// the last one rather than after the moment the loop woke, so that waking a little late does
/// not add up and 60 or 120 frames take one or a half second however the sleeps fall. After a
/// stall of more than a frame (or a new rate) the deadlines start over from then.
class FramePacer final {
 public:
  using Clock = std::chrono::steady_clock;

  /// The deadline of the frame that starts at `now`'s loop pass, for `fps` frames a second.
  Clock::time_point Next(Clock::time_point now, int fps);

 private:
  Clock::time_point deadline{};
  int rate = 0;
};
