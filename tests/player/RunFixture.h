#pragma once

// A real run of the game's own content, for the character's tests.
#include <gtest/gtest.h>

#include <functional>

#include "frame/SceneTakeOverData.h"
#include "ingame/KaloInGameManager.h"
#include "platform/core/EventLog.h"
#include "platform/core/Object.h"
#include "player/Player.h"
#include "player/PlayerController.h"
#include "stage/StageManager.h"
#include "support/TestRuntime.h"

namespace run_test {

/// Presses for the frames a test names.
struct Presses final : miro::InputSource {
  std::function<void(miro::Input&, uint64_t)> press;
  void Poll(miro::Input& input, uint64_t frame) override {
    if (press) press(input, frame);
  }
};

class RunFixture : public ::testing::Test {
 protected:
  RunFixture() {
    assets.CopyGameContent();
    rt = std::make_unique<testing_support::TestRuntime>(assets.Root(), 11);
    (*rt)->SetInputSource(&presses);
    events =
        std::make_unique<miro::EventLog>([this](const nlohmann::json& e) { log.push_back(e); });
    miro::EventLog::SetCurrent(events.get());
    (*rt)->LoadScene("ingameScene");
    controller = KaloInGameManager::GetInstance()->Controller();
    player = controller->GetPlayer();
    // Until the run starts (after the fade and the HUD's slide-in) the stage stands still and
    // taps do nothing.
    for (int i = 0; i < 400 && Of("runstart").empty(); ++i) Frames(1);
    Frames(9);  // a few frames into the run, the character on the ground
  }
  ~RunFixture() override { miro::EventLog::SetCurrent(nullptr); }

  void Frames(int n) { rt->Frames(n); }
  void TapNow() {
    const uint64_t at = (*rt)->FrameCount() + 1;
    presses.press = [at](miro::Input& in, uint64_t frame) {
      if (frame == at) in.PressPointer({960, 540});
    };
    Frames(1);
    presses.press = nullptr;
  }
  std::vector<nlohmann::json> Of(const std::string& type) const {
    std::vector<nlohmann::json> found;
    for (const auto& e : log) {
      if (e["type"] == type) found.push_back(e);
    }
    return found;
  }
  /// Holds the stage still so that the character stands on the start area.
  void StopStage() { KaloInGameManager::GetInstance()->Stage()->Stop(); }
  miro::Object* Spawn(const char* path, miro::Vec2 at) {
    auto t = (*rt)->Templates().Load(path);
    return (*rt)->Instantiate(*t, miro::Vec3{at.x, at.y, 0});
  }
  miro::Vec2 Feet() const {
    return {player->PlayerBounds().Center().x, player->PlayerBounds().min.y};
  }

  testing_support::TempAssets assets;
  std::unique_ptr<testing_support::TestRuntime> rt;
  Presses presses;
  std::vector<nlohmann::json> log;
  std::unique_ptr<miro::EventLog> events;
  PlayerController* controller = nullptr;
  Player* player = nullptr;
};

}  // namespace run_test
