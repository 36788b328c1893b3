#include <emscripten.h>

#include <chrono>

#include "app/FrameLoop.h"

namespace {

// What a page that measures the game (bench/web_budgets.py) reads: each frame's work in
// milliseconds and the pictures' memory, when it has asked for them (Module.miroFrameWork).
EM_JS(void, miro_frame_measured, (double ms, double pictureBytes), {
  if (!Module.miroFrameWork) return;
  Module.miroFrameWork.push(ms);
  Module.miroPictureBytes = pictureBytes;
});

void RunOneFrame(void* data) {
  auto* session = static_cast<GameSession*>(data);
  // Each frame is one period of game time: on a screen that refreshes faster than the game's
  // frame rate (120 Hz), the animation frames that come before the next frame is due are let
  // pass, so that the game keeps its speed. A few milliseconds early is on time.
  if (const auto due = session->NextFrameDue();
      due && std::chrono::steady_clock::now() + std::chrono::milliseconds(4) < *due) {
    return;
  }
  std::optional<int> ended;
  const double start = emscripten_get_now();
  const int failed = ReportFailures([&] {
    ended = session->Frame();
    return 0;
  });
  miro_frame_measured(emscripten_get_now() - start, static_cast<double>(session->PictureBytes()));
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
