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
#include "screens/RankingBoard.h"
#include "support/RankServer.h"
#include "support/RankingFixture.h"
#include "support/TestRuntime.h"
#include "system/SaveFile.h"

namespace {

using nlohmann::json;
using View = RankingBoard::View;

class RankingOnlineTest : public testing_support::RankingFixture {};

TEST_F(RankingOnlineTest, OfflineEmptySentAndRefusedAgainstTheRealServer) {
  testing_support::RankServer server(assets.Root() / "server");
  ASSERT_TRUE(server.Started());

  // Offline: a port where nothing listens; a retry asks again and stays offline.
  Settings().SetString("ranking.serverUrl",
                       "http://127.0.0.1:" + std::to_string(testing_support::DeadPort()));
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
  EXPECT_EQ(Settings().GetString("ranking.secret").find(Settings().GetString("ranking.playerId")),
            std::string::npos);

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
    json body = {{"playerId", other.playerId},
                 {"secret", std::string(64, 'e')},
                 {"name", "Thief"},
                 {"score", 1}};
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

TEST_F(RankingOnlineTest, TheDefaultServerIsUsedWhenNoSettingNamesOne) {
  // The web page passes its own address as the default: the page a ranking server serves sends
  // to that server's board, unless the player's settings name another.
  testing_support::RankServer server(assets.Root() / "server");
  ASSERT_TRUE(server.Started());
  struct Reset {
    ~Reset() { RankingBoard::SetDefaultServer(""); }
  } reset;
  RankingBoard::SetDefaultServer(server.Url());
  Start();
  RankingBoard::SubmitAndShow(4321, 0, RankingBoard::Mode::Default);
  Settle();
  Type("{\"frame\":1,\"text\":\"Miro\"}\n{\"frame\":2,\"key\":\"Return\"}");
  Settle();
  Settle();
  ASSERT_EQ(Of("sent").size(), 1u) << log.back().dump();
  httplib::Client http("127.0.0.1", server.Port());
  const auto top = json::parse(http.Get("/v1/boards/0/top")->body);
  ASSERT_EQ(top["entries"].size(), 1u);
  EXPECT_EQ(top["entries"][0]["score"], 4321);

  // A setting wins over the default: here a port where nothing listens.
  Settings().SetString("ranking.serverUrl",
                       "http://127.0.0.1:" + std::to_string(testing_support::DeadPort()));
  Start();
  log.clear();
  RankingBoard::SubmitAndShow(5000, 0, RankingBoard::Mode::Default);
  Settle();
  EXPECT_EQ(Board().CurrentView(), View::Offline);
}

}  // namespace
