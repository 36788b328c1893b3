#include "app/FramePacer.h"

FramePacer::Clock::time_point FramePacer::Next(Clock::time_point now, int fps) {
  const auto period =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
  if (fps != rate || deadline + period < now) deadline = now;  // first, a new rate, or a stall
  rate = fps;
  deadline += period;
  return deadline;
}
