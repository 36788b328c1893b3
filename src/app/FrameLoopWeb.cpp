#include <emscripten.h>

#include "app/FrameLoop.h"

namespace {

void RunOneFrame(void* data) {
  auto* session = static_cast<GameSession*>(data);
  std::optional<int> ended;
  const int failed = ReportFailures([&] {
    ended = session->Frame();
    return 0;
  });
  if (failed == 0 && !ended) return;
  emscripten_cancel_main_loop();
  delete session;
}

}  // namespace

int RunFrames(std::unique_ptr<GameSession> session) {
  // The browser paces the frames (fps 0: its animation frames). main returns after this; the
  // session lives on the heap, owned by the loop, since nothing on main's stack outlives it.
  emscripten_set_main_loop_arg(RunOneFrame, session.release(), 0, false);
  return 0;
}
