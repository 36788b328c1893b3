// A fixture for tests of the ranking board as the screens use it: the game's content in a
// temporary folder with its own data directory, a runtime made on demand with scripted input, the
// event log kept, and the board's parts found by their paths under the board.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/ScriptedInput.h"
#include "platform/core/EventLog.h"
#include "platform/store/Paths.h"
#include "platform/store/SettingsStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "screens/RankingBoard.h"
#include "support/TestRuntime.h"

namespace testing_support {

class RankingFixture : public ::testing::Test {
 protected:
  RankingFixture() {
    assets.CopyGameContent();
    miro::DataDirectory::Set(Data());
    events =
        std::make_unique<miro::EventLog>([this](const nlohmann::json& e) { log.push_back(e); });
    miro::EventLog::SetCurrent(events.get());
  }
  ~RankingFixture() override {
    miro::EventLog::SetCurrent(nullptr);
    runtime.reset();  // the board and its client go with the runtime
    miro::DataDirectory::Set({});
  }

  std::filesystem::path Data() const { return assets.Root() / "data"; }
  miro::SettingsStore& Settings() { return miro::SettingsStore::Player(); }

  miro::Runtime& Start() {
    runtime.reset();                            // one runtime at a time
    script = ScriptedInput::Parse("", "none");  // frames count again from the start
    runtime = std::make_unique<TestRuntime>(assets.Root());
    (*runtime)->SetInputSource(&script);
    return **runtime;
  }

  /// Input from now on, in the script's JSON Lines, frames counted from the next frame.
  void Type(const std::string& lines) {
    std::string shifted;
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);) {
      nlohmann::json j = nlohmann::json::parse(line);
      j["frame"] = j["frame"].get<uint64_t>() + (*runtime)->FrameCount();
      shifted += j.dump() + "\n";
    }
    script = ScriptedInput::Parse(shifted, "test");
  }

  /// Runs frames until the board has no request out (at most five seconds), then one more.
  void Settle() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    runtime->Frames(1);
    while (RankingBoard::Find() && RankingBoard::Find()->Pending() > 0 &&
           std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      runtime->Frames(1);
    }
    runtime->Frames(1);
  }

  RankingBoard& Board() { return *RankingBoard::Find(); }
  miro::Object* Find(const std::string& path) { return Board().GetObject().Find(path); }
  std::string Label(const std::string& path) {
    miro::Object* o = Find(path);
    miro::Text* t = o ? o->GetComponent<miro::Text>() : nullptr;
    return t ? t->GetText() : "<none>";
  }
  void Click(const std::string& path) {
    miro::Object* o = Find(path);
    ASSERT_TRUE(o) << path;
    o->GetComponent<miro::Button>()->Click();
  }
  /// The ranking events' actions, in order.
  std::vector<std::string> Actions() const {
    std::vector<std::string> out;
    for (const nlohmann::json& e : log) {
      if (e["type"] == "ranking") out.push_back(e["action"].get<std::string>());
    }
    return out;
  }
  std::vector<nlohmann::json> Of(const std::string& action) const {
    std::vector<nlohmann::json> out;
    for (const nlohmann::json& e : log) {
      if (e["type"] == "ranking" && e["action"] == action) out.push_back(e);
    }
    return out;
  }
  /// The names shown in the list, top down.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    miro::Object* content = Find("Panel/SafeArea/Frame/ListViewport/ListContent");
    if (!content || !content->ActiveSelf()) return names;
    for (miro::Object* row : content->Children()) {
      if (row->ActiveSelf())
        names.push_back(row->Find("Name")->GetComponent<miro::Text>()->GetText());
    }
    return names;
  }

  TempAssets assets;
  std::unique_ptr<TestRuntime> runtime;
  ScriptedInput script = ScriptedInput::Parse("", "none");
  std::vector<nlohmann::json> log;
  std::unique_ptr<miro::EventLog> events;
};

}  // namespace testing_support
