#pragma once

#include <functional>
#include <utility>

#include "ingame/DemoAutopilot.h"
#include "platform/core/Handle.h"
#include "platform/core/Input.h"

/// Stands between the runtime and the demo's autopilot. The autopilot's look-ahead (dozens of
/// simulated tap plans a frame) stands in for a player's eyes, so the measuring programs leave
/// its cost out and their figures are the game's own; its taps and crafts still go through the
/// game and are counted. `aside(true)` is called before each look-ahead and `aside(false)`
/// after it, to stop and restart the counting.
class DemoHand final : public miro::InputSource {
 public:
  DemoHand(DemoAutopilot* autopilot, std::function<void(bool)> aside)
      : autopilot(autopilot), aside(std::move(aside)) {}

  void Poll(miro::Input& input, uint64_t frame) override {
    DemoAutopilot* hand = autopilot.Get();
    if (!hand) return;
    aside(true);
    hand->Poll(input, frame);
    aside(false);
  }

 private:
  miro::Handle<DemoAutopilot> autopilot;
  std::function<void(bool)> aside;
};
