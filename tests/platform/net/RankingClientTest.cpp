/*
 * Checks the client that runs ranking requests on a worker thread and hands the results back
 * through Poll. Load and Send return a ticket at once; the worker calls the store made by the
 * factory, and the test's thread collects results until enough have come. HeldStore stands in for
 * a board whose answer the test can delay or fail, while the later tests use the real local board
 * and an HTTP store whose server never finishes its answer.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <future>
#include <thread>

#include "platform/net/HttpRankingStore.h"
#include "platform/net/LocalRankingStore.h"
#include "platform/net/RankingClient.h"
#include "support/DripServer.h"
#include "support/TestRuntime.h"

namespace {

using miro::RankingClient;
using miro::RankingResult;

/// Waits (on the test's thread) until the client has results, for at most five seconds.
std::vector<RankingResult> WaitFor(RankingClient& client, size_t count) {
  // On a timeout this returns what has come so far, so callers assert the size before they index.
  // It can also return more than `count`, as each Poll is taken whole.
  std::vector<RankingResult> all;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (all.size() < count && std::chrono::steady_clock::now() < until) {
    for (auto& r : client.Poll()) all.push_back(std::move(r));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return all;
}

/// A board that answers only when the test lets it, or fails as told.
class HeldStore final : public miro::RankingStore {
 public:
  // Must be set before the client gets a request, since waiting on a future without a state is
  // undefined. Being shared, it can be waited on by one read after another.
  std::shared_future<void> gate;
  bool failTop = false;
  miro::RankingFailure::Kind failKind = miro::RankingFailure::Kind::Offline;
  // Written by whichever thread calls Top. The test reads it only after results have come back.
  std::thread::id thread;

  std::vector<miro::RankingEntry> Top(int, int) override {
    thread = std::this_thread::get_id();
    // Only reads are held: Submit answers without the gate, so a send can have its score taken and
    // still wait or fail here.
    gate.wait();
    if (failTop) throw miro::RankingFailure(failKind, "offline", "no answer");
    return {{1, "", "held", 10}};
  }
  std::vector<miro::RankingEntry> Around(int, const miro::RankingPlayer&, int) override {
    return {};
  }
  miro::RankingSubmitReply Submit(int, const miro::RankingPlayer&, int64_t score,
                                  const std::string&) override {
    return {score, 1, true};
  }
  bool IsOwn(const miro::RankingEntry& e, const miro::RankingPlayer& p) const override {
    return e.name == p.name;
  }
};

TEST(RankingClientTest, RequestsReturnAtOnceAndResultsComeBackInOrderOffTheCallersThread) {
  std::promise<void> open;
  // The client's store owns this object once the factory has run. The raw pointer is good only
  // while the client lives, and the factory may run only once.
  auto* held = new HeldStore;
  held->gate = open.get_future().share();
  RankingClient client([held] { return std::unique_ptr<miro::RankingStore>(held); });

  const auto before = std::chrono::steady_clock::now();
  const uint64_t a = client.Load(0, {"", "", "me"});
  const uint64_t b = client.Send(0, {"", "", "me"}, 77);
  // With the gate still closed, a request carried out on this thread would not merely be slow: it
  // would never return.
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(50));
  EXPECT_LT(a, b);
  // Gives the worker time to reach the gate, so that the empty Poll below means something.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_TRUE(client.Poll().empty());  // the board is still held
  // The request being worked on counts as pending along with the one queued behind it.
  EXPECT_EQ(client.Pending(), 2u);

  // Opens the gate for good, so the reads of both requests pass.
  open.set_value();
  auto results = WaitFor(client, 2);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].ticket, a);
  EXPECT_EQ(results[0].kind, RankingResult::Kind::Load);
  EXPECT_FALSE(results[0].submitted);
  EXPECT_EQ(results[1].ticket, b);
  ASSERT_TRUE(results[1].submitted);
  EXPECT_EQ(results[1].submitted->best, 77);
  EXPECT_EQ(results[1].status, RankingResult::Status::Ok);
  EXPECT_NE(held->thread, std::this_thread::get_id());
  EXPECT_EQ(client.Pending(), 0u);
}

TEST(RankingClientTest, FailuresAreReportedAndASendThatWentThroughStaysSent) {
  std::promise<void> open;
  // The gate is open from the start; here Top fails at once instead of waiting.
  open.set_value();
  auto* held = new HeldStore;
  held->gate = open.get_future().share();
  held->failTop = true;
  RankingClient client([held] { return std::unique_ptr<miro::RankingStore>(held); });
  client.Load(0, {"", "", "me"});
  client.Send(0, {"", "", "me"}, 5);
  auto results = WaitFor(client, 2);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].status, RankingResult::Status::Offline);
  EXPECT_EQ(results[0].code, "offline");
  // A load submits nothing, so this stays empty whatever the outcome. For the send below it is
  // what separates a lost score from a failed read.
  EXPECT_FALSE(results[0].submitted);
  EXPECT_EQ(results[1].status, RankingResult::Status::Offline);
  ASSERT_TRUE(results[1].submitted);  // the score is on the board although the read failed
  EXPECT_TRUE(results[1].top.empty());
}

TEST(RankingClientTest, ALoadFindsThePlayersRankOnTheLocalBoard) {
  testing_support::TempAssets dir;
  const auto file = dir.Root() / "ranking.db";
  {
    miro::LocalRankingStore board(file);
    board.Top(0, 1);
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.string().c_str(), &db), SQLITE_OK);
  std::string sql = "BEGIN;";
  // Scores run from 10000 for p0 down to 9881 for p119, which gives them ranks 1 to 120.
  for (int i = 0; i < 120; ++i) {
    sql += "INSERT INTO scores VALUES (0, 'p" + std::to_string(i) + "', " +
           std::to_string(10000 - i) + ", " + std::to_string(i + 1) + ");";
  }
  ASSERT_EQ(sqlite3_exec(db, (sql + "COMMIT;").c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  RankingClient client([file] { return std::make_unique<miro::LocalRankingStore>(file); });
  client.Send(0, {"", "", "me"}, 1);  // last place: rank 121, outside the top 100
  auto results = WaitFor(client, 1);
  ASSERT_EQ(results.size(), 1u);
  const RankingResult& last = results.back();
  EXPECT_EQ(last.status, RankingResult::Status::Ok);
  EXPECT_EQ(last.top.size(), 100u);
  // The player isn't among the 100 entries of `top`, so the rank must come from the window around
  // them.
  ASSERT_TRUE(last.ownRank);
  EXPECT_EQ(*last.ownRank, 121);
  ASSERT_FALSE(last.around.empty());
  EXPECT_EQ(last.around.back().name, "me");
  // The window reaches three places up, 121 - 3 = 118, and ends with the player, as nobody ranks
  // lower.
  EXPECT_EQ(last.around.front().rank, 118);
}

}  // namespace

namespace {

TEST(RankingClientDripTest, DroppingTheClientCutsARequestInFlightOff) {
  // A server that never finishes its answer, and no deadline that would end it: dropping the
  // client (quitting) returns at once instead of waiting for the worker.
  testing_support::DripServer drip(50);
  // The factory holds `drip` by reference, which is sound because the server is declared first and
  // so outlives the client.
  auto client = std::make_unique<RankingClient>([&drip] {
    return std::make_unique<miro::HttpRankingStore>(
        *miro::ParseServerAddress(drip.Url()),
        miro::HttpRankingStore::Timeouts{.readMs = 3600000, .requestMs = 3600000});
  });
  // The reset must not come before the request is under way, so the loop below waits until the
  // server has seen a connection.
  client->Load(0, {});
  while (drip.Connections() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // With both limits at an hour, a destructor that waited for the answer would hang the test here.
  client.reset();
  // The request that was cut off is not tried again on a second connection.
  EXPECT_EQ(drip.Connections(), 1);
}

}  // namespace
