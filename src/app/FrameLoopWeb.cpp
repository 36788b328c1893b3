#include <emscripten.h>

#include <chrono>
#include <optional>

#include "app/FrameLoop.h"

namespace {

// What a page that measures the game (bench/web_budgets.py) reads: each frame's work in
// milliseconds and the pictures' memory, when it has asked for them (Module.miroFrameWork).
EM_JS(void, miro_frame_measured, (double ms, double pictureBytes), {
  if (!Module.miroFrameWork) return;
  Module.miroFrameWork.push(ms);
  Module.miroPictureBytes = pictureBytes;
});

/// The loop's state between the browser's animation frames.
struct Loop {
  std::unique_ptr<GameSession> session;
  /// When the next game frame is due, asked once after each frame run (asking moves the
  /// session's pacer on by a period); none before the first.
  std::optional<std::chrono::steady_clock::time_point> due;
};

void RunOneFrame(void* data) {
  auto* loop = static_cast<Loop*>(data);
  // Each frame is one period of game time: on a screen that refreshes faster than the game's
  // frame rate (120 Hz), the animation frames that come before the next frame is due are let
  // pass, so that the game keeps its speed. A few milliseconds early is on time.
  if (loop->due && std::chrono::steady_clock::now() + std::chrono::milliseconds(4) < *loop->due) {
    return;
  }
  std::optional<int> ended;
  const double start = emscripten_get_now();
  const int failed = ReportFailures([&] {
    ended = loop->session->Frame();
    return 0;
  });
  miro_frame_measured(emscripten_get_now() - start,
                      static_cast<double>(loop->session->PictureBytes()));
  if (failed == 0 && !ended) {
    loop->due = loop->session->NextFrameDue();
    return;
  }
  emscripten_cancel_main_loop();
  delete loop;
}

}  // namespace

int RunFrames(std::unique_ptr<GameSession> session) {
  // The browser paces the frames (fps 0: its animation frames). main returns after this; the
  // loop's state lives on the heap, owned by the loop, since nothing on main's stack outlives it.
  emscripten_set_main_loop_arg(RunOneFrame, new Loop{std::move(session), std::nullopt}, 0, false);
  return 0;
}
