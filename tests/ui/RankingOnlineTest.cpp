// The online ranking board against the real ranking server (miro-rank-server) on loopback, and
// against a port where nothing listens.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "app/ScriptedInput.h"
#include "platform/core/EventLog.h"
#include "platform/net/RankingIdentity.h"
#include "platform/store/Paths.h"
#include "platform/store/SettingsStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "support/RankServer.h"
#include "support/TestRuntime.h"
#include "system/SaveFile.h"
#include "ui/RankingBoard.h"

namespace {

using nlohmann::json;
using View = RankingBoard::View;

class RankingOnlineTest : public ::testing::Test {
 protected:
  RankingOnlineTest() {
    assets.CopyGameContent();
    miro::DataDirectory::Set(Data());
    events = std::make_unique<miro::EventLog>([this](const json& e) { log.push_back(e); });
    miro::EventLog::SetCurrent(events.get());
  }
  ~RankingOnlineTest() override {
    miro::EventLog::SetCurrent(nullptr);
    runtime.reset();  // the board and its client go with the runtime
    miro::DataDirectory::Set({});
  }

  std::filesystem::path Data() const { return assets.Root() / "data"; }
  miro::SettingsStore& Settings() { return miro::SettingsStore::Player(); }

  miro::Runtime& Start() {
    runtime.reset();  // one runtime at a time
    script = ScriptedInput::Parse("", "none");  // frames count again from the start
    runtime = std::make_unique<testing_support::TestRuntime>(assets.Root());
    (*runtime)->SetInputSource(&script);
    return **runtime;
  }

  /// Input from now on, in the script's JSON Lines, frames counted from the next frame.
  void Type(const std::string& lines) {
    std::string shifted;
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);) {
      json j = json::parse(line);
      j["frame"] = j["frame"].get<uint64_t>() + (*runtime)->FrameCount();
      shifted += j.dump() + "\n";
    }
    script = ScriptedInput::Parse(shifted, "test");
  }

  /// Runs frames until the board has no request out (at most five seconds), then one more.
  void Settle() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    runtime->Frames(1);
    while (RankingBoard::Find() && RankingBoard::Find()->Pending() > 0 && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      runtime->Frames(1);
    }
    runtime->Frames(1);
  }

  RankingBoard& Board() { return *RankingBoard::Find(); }
  miro::Object* Find(const std::string& path) {
    return Board().GetObject().Find(path);
  }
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
    for (const json& e : log) {
      if (e["type"] == "ranking") out.push_back(e["action"].get<std::string>());
    }
    return out;
  }
  std::vector<json> Of(const std::string& action) const {
    std::vector<json> out;
    for (const json& e : log) {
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
      if (row->ActiveSelf()) names.push_back(row->Find("Name")->GetComponent<miro::Text>()->GetText());
    }
    return names;
  }

  testing_support::TempAssets assets;
  std::unique_ptr<testing_support::TestRuntime> runtime;
  ScriptedInput script = ScriptedInput::Parse("", "none");
  std::vector<json> log;
  std::unique_ptr<miro::EventLog> events;
};

TEST_F(RankingOnlineTest, OfflineEmptySentAndRefusedAgainstTheRealServer) {
  testing_support::RankServer server(assets.Root() / "server");
  ASSERT_TRUE(server.Started());

  // Offline: a port where nothing listens; a retry asks again and stays offline.
  Settings().SetString("ranking.serverUrl", "http://127.0.0.1:" + std::to_string(testing_support::DeadPort()));
  Start();
  RankingBoard::SubmitAndShow(100, 0, RankingBoard::Mode::Default);
  Settle();
  EXPECT_EQ(Board().CurrentView(), View::Offline);
  EXPECT_TRUE(Find("Panel/SafeArea/Frame/RetryButton")->ActiveSelf());
  Type("{\"frame\":1,\"text\":\"Miro\"}\n{\"frame\":2,\"key\":\"Return\"}");
  Settle();
  Settle();
  EXPECT_EQ(Of("failed").back()["request"], "send");
  EXPECT_EQ(Of("failed").back()["reason"], "offline");
  EXPECT_FALSE(Settings().HasKey("HighScore"));
  EXPECT_EQ(Settings().GetString("ranking.secret").find(Settings().GetString("ranking.playerId")), std::string::npos);

  // Empty, then sent, against the real server (a new runtime: the address is read when the
  // board is first made).
  Settings().SetString("ranking.serverUrl", server.Url());
  Start();
  log.clear();
  RankingBoard::SubmitAndShow(1234, 0, RankingBoard::Mode::Default);
  Settle();
  EXPECT_EQ(Board().CurrentView(), View::Empty);
  Click("Panel/SafeArea/Frame/Entry/SendButton");  // the remembered name
  Settle();
  ASSERT_EQ(Of("sent").size(), 1u) << log.back().dump();
  EXPECT_EQ(Of("sent")[0]["rank"], 1);
  EXPECT_EQ(Board().CurrentView(), View::List);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Miro"}));
  EXPECT_FLOAT_EQ(Settings().GetFloat("HighScore"), 1234);

  // Error: the server refuses the player (another secret for the same id).
  Settings().DeleteKey(miro::kRankingSecretKey);
  {
    // Without its secret the id is made anew: that new id is taken on the server first, with
    // another secret, so that the server refuses the game's.
    const auto other = miro::LoadRankingIdentity(Settings(), SaveSettings::EncryptKey(), nullptr);
    httplib::Client http("127.0.0.1", server.Port());
    json body = {{"playerId", other.playerId}, {"secret", std::string(64, 'e')}, {"name", "Thief"}, {"score", 1}};
    ASSERT_EQ(http.Post("/v1/boards/0/scores", body.dump(), "application/json")->status, 200);
  }
  Settings().Save();
  Start();
  log.clear();
  RankingBoard::SubmitAndShow(5000, 0, RankingBoard::Mode::Default);
  Settle();
  Click("Panel/SafeArea/Frame/Entry/SendButton");
  Settle();
  ASSERT_EQ(Of("failed").size(), 1u);
  EXPECT_EQ(Of("failed")[0]["reason"], "wrong_secret");
  EXPECT_EQ(Board().CurrentView(), View::Error);
  EXPECT_FLOAT_EQ(Settings().GetFloat("HighScore"), 1234);
}

}  // namespace
