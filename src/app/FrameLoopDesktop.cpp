/*
 * Blocks until a frame yields an exit code, sleeping only when given a due time.
 */
#include <thread>

#include "app/FrameLoop.h"

int RunFrames(std::unique_ptr<GameSession> session) {
  for (;;) {
    if (const auto code = session->Frame()) return *code;
    if (const auto due = session->NextFrameDue()) std::this_thread::sleep_until(*due);
  }
}
