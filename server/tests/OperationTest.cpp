// Rate limits, shutdown and crashes, against the real server process on each store.
#include <signal.h>
#include <sqlite3.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <thread>

#include "RankFixture.h"
#include "RawConnection.h"

namespace rank::test {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Tests that each start their own server with chosen flags, and may stop or kill it and start it
// again on the same store. The helpers turn replies into plain status lists, load the server from
// several threads, and compare what was acknowledged with what the store still holds.
class Operation : public RankTest {
 protected:
  std::vector<int> Statuses(std::vector<Reply> replies) {
    std::vector<int> out;
    for (const Reply& r : replies) out.push_back(r.status);
    return out;
  }

  // Submits from `threads` clients, each player once, until `stop` is set or requests fail.
  // Returns the acknowledged players and their scores.
  std::vector<std::pair<unsigned, int>> Burst(int threads, std::atomic<bool>& stop,
                                              std::atomic<int>& acknowledged) {
    std::mutex mutex;
    std::vector<std::pair<unsigned, int>> acked;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
      workers.emplace_back([&, t] {
        auto client = Server().Client();
        client->set_read_timeout(5, 0);
        for (unsigned i = 0; i < 20000 && !stop; ++i) {
          // Each thread has its own range of 100000 numbers and uses at most 20000 of them, so no
          // player is submitted twice: thread 2 at i = 123 is player 200123, with score 123.
          unsigned n = static_cast<unsigned>(t) * 100000u + i;
          Player p = MakePlayer(n);
          int score = static_cast<int>(n % 1000);
          json body{{"playerId", p.id}, {"secret", p.secret}, {"name", "b"}, {"score", score}};
          auto r = client->Post("/v1/boards/0/scores", body.dump(), "application/json");
          // No reply leaves it unknown whether the score was written, so the player is not
          // recorded. Before stop is set the loop goes on with the next player after a short
          // pause; afterwards the worker ends.
          if (!r) {
            if (stop) break;
            std::this_thread::sleep_for(1ms);
            continue;
          }
          if (r->status == 200) {
            std::lock_guard lock(mutex);
            acked.emplace_back(n, score);
            // Raised only after the entry is in acked, so a thread that sees 300 here can rely on
            // Burst returning at least 300 entries.
            ++acknowledged;
          }
        }
      });
    }
    for (auto& w : workers) w.join();
    return acked;
  }

  void ExpectAllPresent(const std::vector<std::pair<unsigned, int>>& acked) {
    int missing = 0;
    for (auto [n, score] : acked) {
      Reply r = Get("/v1/boards/0/players/" + MakePlayer(n).id);
      // The status is tested first because a lost or refused reply has no score to read; indexing
      // a discarded JSON value would throw.
      if (r.status != 200 || r.body["score"] != score) ++missing;
    }
    EXPECT_EQ(missing, 0) << "of " << acked.size() << " acknowledged submits";
  }
};

TEST_P(Operation, PlayerLimitCountsOnlySubmitsWithTheRightSecret) {
  Start({"--player-rate", "3/3600"});
  Player owner = MakePlayer(1);
  Player thief{owner.id, MakePlayer(2).secret};
  EXPECT_EQ(Submit(owner, "Owner", 1).status, 200);
  // The owner's first submit left two of three tokens; if these refusals used any, fewer than two
  // of the next four submits would pass.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Submit(thief, "Thief", 99).status, 403);
  std::vector<Reply> replies;
  // The scores are 10, 11, 12 and 13; the two accepted ones leave the player at 11, as checked
  // further down.
  for (int i = 0; i < 4; ++i) replies.push_back(Submit(owner, "Owner", 10 + i));
  EXPECT_EQ(Statuses(replies), (std::vector<int>{200, 200, 429, 429}));
  const Reply& limited = replies[2];
  EXPECT_EQ(limited.body["error"]["code"], "rate_limited");
  // A missing header gives 0 here and fails the lower bound.
  int wait = std::atoi(limited.retryAfter.c_str());
  EXPECT_GE(wait, 1);
  EXPECT_LE(wait, 1200);  // one token of 3 an hour
  EXPECT_EQ(limited.body["error"]["retryAfter"], wait);
  // Nothing of the refused submits was written; another player is not held back.
  EXPECT_EQ(Get("/v1/boards/0/players/" + owner.id).body["score"], 11);
  EXPECT_EQ(Submit(MakePlayer(3), "Other", 5).status, 200);
}

TEST_P(Operation, AddressAndReadLimitsGiveExactCounts) {
  Start({"--address-rate", "4/3600", "--read-rate", "5/3600"});
  std::vector<Reply> submits;
  // Six different players over one client share one address, so the fifth is refused; a token
  // comes back only every 900 seconds, too slowly to blur the count.
  for (unsigned i = 0; i < 6; ++i) submits.push_back(Submit(MakePlayer(i), "p", i));
  EXPECT_EQ(Statuses(submits), (std::vector<int>{200, 200, 200, 200, 429, 429}));
  std::vector<Reply> reads;
  for (int i = 0; i < 7; ++i) reads.push_back(Get("/v1/boards/0/top"));
  EXPECT_EQ(Statuses(reads), (std::vector<int>{200, 200, 200, 200, 200, 429, 429}));
  EXPECT_FALSE(reads[5].retryAfter.empty());
  // Asked while the read budget is spent, so a pass shows that health checks draw nothing from it.
  EXPECT_EQ(Get("/v1/health").status, 200) << "health checks are never limited";
  EXPECT_EQ(Get("/").status, 429) << "the page counts as a read";
}

TEST_P(Operation, BehindALoadBalancerTheLastForwardedAddressCounts) {
  Start({"--address-rate", "2/3600", "--trust-forwarded-for", "1"});
  auto submitFrom = [&](const std::string& forwarded, unsigned n) {
    Player p = MakePlayer(n);
    json body{{"playerId", p.id}, {"secret", p.secret}, {"name", "x"}, {"score", 1}};
    httplib::Headers headers{{"X-Forwarded-For", forwarded}};
    return Http().Post("/v1/boards/0/scores", headers, body.dump(), "application/json")->status;
  };
  EXPECT_EQ(submitFrom("10.0.0.1", 1), 200);
  EXPECT_EQ(submitFrom("6.6.6.6, 10.0.0.1", 2), 200) << "a forged first hop changes nothing";
  EXPECT_EQ(submitFrom("7.7.7.7, 10.0.0.1", 3), 429);
  EXPECT_EQ(submitFrom("10.0.0.2", 4), 200);
}

TEST_P(Operation, SigtermFinishesTheRequestInFlight) {
  Start();
  Player p = MakePlayer(9);
  std::string body =
      json{{"playerId", p.id}, {"secret", p.secret}, {"name", "Late"}, {"score", 77}}.dump();
  RawConnection raw(Server().Port());
  // The header announces the whole body but only ten bytes of it follow, which keeps the request
  // open while the signal arrives.
  ASSERT_TRUE(raw.Send("POST /v1/boards/0/scores HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                       std::to_string(body.size()) + "\r\n\r\n" + body.substr(0, 10)));
  std::this_thread::sleep_for(200ms);
  ServerProcess& server = Server();
  kill(server.Pid(), SIGTERM);
  std::this_thread::sleep_for(200ms);
  ASSERT_TRUE(raw.Send(body.substr(10)));
  std::string response = raw.ReadAll(5s);
  EXPECT_EQ(StatusOf(response), 200) << response;
  EXPECT_EQ(server.WaitExit(), 0);
  EXPECT_NE(server.Log().find("stopped"), std::string::npos);
  Restart();
  EXPECT_EQ(Get("/v1/boards/0/players/" + p.id).body["score"], 77);
}

TEST_P(Operation, SigtermDuringABurstKeepsEveryAcknowledgedScore) {
  Start();
  std::atomic<bool> stop = false;
  std::atomic<int> acknowledged = 0;
  std::thread stopper([&] {
    auto until = std::chrono::steady_clock::now() + 20s;
    // The deadline ends the wait if submits never succeed; the size check after the burst then
    // fails the test.
    while (acknowledged < 300 && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(1ms);
    }
    kill(Server().Pid(), SIGTERM);
    EXPECT_EQ(Server().WaitExit(), 0);
    // Set only after the process has exited, so the workers keep submitting all through the
    // shutdown.
    stop = true;
  });
  auto acked = Burst(4, stop, acknowledged);
  stopper.join();
  ASSERT_GE(acked.size(), 300u);
  Restart();
  ExpectAllPresent(acked);
}

TEST_P(Operation, Kill9DuringABurstLosesNoAcknowledgedScore) {
  Start({"--sync", "full"});
  std::atomic<bool> stop = false;
  std::atomic<int> acknowledged = 0;
  std::thread killer([&] {
    auto until = std::chrono::steady_clock::now() + 20s;
    while (acknowledged < 200 && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(1ms);
    }
    Server().Kill9();
    stop = true;
  });
  auto acked = Burst(4, stop, acknowledged);
  killer.join();
  ASSERT_GE(acked.size(), 200u);
  if (!OnRedis()) {
    // Checked after the kill and before the restart, while no server runs, so the file is seen as
    // the crash left it. It is opened read-write because SQLite may have to recover a leftover
    // journal before it can read.
    sqlite3* db = nullptr;
    ASSERT_EQ(
        sqlite3_open_v2((dir_.Path() / "ranks.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr),
        SQLITE_OK);
    sqlite3_stmt* check = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
    sqlite3_finalize(check);
    sqlite3_close(db);
  }
  Restart();
  ExpectAllPresent(acked);
  Reply top = Get("/v1/boards/0/top?limit=1");
  EXPECT_EQ(top.status, 200);
}

TEST_P(Operation, RanksAreCountedAgainAfterARestart) {
  Start();
  // The 50 players share eleven scores, 0 to 10, so the order after the restart also depends on
  // how ties are broken: players 0 and 11 both get 0.
  for (unsigned i = 0; i < 50; ++i)
    ASSERT_EQ(Submit(MakePlayer(i), "r", (i * 37) % 11).status, 200);
  ASSERT_EQ(Submit(MakePlayer(7), "r", 99).status, 200);  // raised: moves to the top
  Reply before = Get("/v1/boards/0/top?limit=100");
  Server().Stop();
  Restart();
  EXPECT_EQ(Get("/v1/boards/0/top?limit=100").body, before.body);
  EXPECT_EQ(Get("/v1/boards/0/players/" + MakePlayer(7).id).body["rank"], 1);
  // 50 lies below the 99 of player 7 and above the others' highest 10.
  EXPECT_EQ(Submit(MakePlayer(100), "r", 50).body["rank"], 2);
  if (!OnRedis()) {
    // The file is one process's: a second server on it is refused, and says why.
    TempDir other;
    // lastArgs_ names the first server's database, while the other folder gives this one a log of
    // its own.
    EXPECT_THROW(ServerProcess(other.Path(), lastArgs_), std::runtime_error);
    std::ifstream log(other.Path() / "server.log");
    std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("in use by another server process"), std::string::npos) << text;
  }
}

// The server keeps the SHA-256 of the secret's text, as it always has: boards written before
// still know their players.
TEST_P(Operation, TheStoredSecretHashIsTheSha256OfTheSecret) {
  Start();
  ASSERT_EQ(Submit(MakePlayer(1), "Hash", 1).status, 200);
  // sha256("00000000000000000000000000001ef000000000000000000000000000005ec1")
  const std::string expected = "872476ad7c75455152ef5943b014c5fca0a26a0c7ec558647f16ac32d1a721bc";
  std::string stored;
  if (OnRedis()) {
    // redis-cli prints the bare value when its output is not a terminal, and reading a word below
    // drops the newline.
    ChildProcess cli({"/usr/bin/redis-cli", "-p", std::to_string(redis_->Port()), "HGET",
                      "miro:rank:secrets", MakePlayer(1).id},
                     dir_.Path() / "cli.log", dir_.Path() / "cli.out");
    ASSERT_EQ(cli.Wait(10s), 0);
    std::ifstream(dir_.Path() / "cli.out") >> stored;
  } else {
    sqlite3* db = nullptr;
    ASSERT_EQ(
        sqlite3_open_v2((dir_.Path() / "ranks.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
        SQLITE_OK);
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(db, "SELECT secret_hash FROM players", -1, &q, nullptr);
    ASSERT_EQ(sqlite3_step(q), SQLITE_ROW);
    // Copied into the string before finalize, which frees the text SQLite returned.
    stored = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
    sqlite3_finalize(q);
    sqlite3_close(db);
  }
  EXPECT_EQ(stored, expected);
}

// Two processes on one Redis: a board's first page is answered again for a while, but a submit
// through the other process shows within that while (and at once through its own).
TEST_P(Operation, AFirstPageShowsAnotherProcessSubmitSoon) {
  if (!OnRedis()) GTEST_SKIP() << "one SQLite file serves one process";
  Start({"--top-cache-ms", "300"});
  TempDir otherDir;
  ServerProcess other(otherDir.Path(), lastArgs_);
  auto otherClient = other.Client();
  // Read before the submit so that the other process has an empty page to repeat; without it the
  // loop below could find the entry at once and show nothing about the cache.
  EXPECT_EQ(ToReply(otherClient->Get("/v1/boards/0/top")).body["entries"], json::array());
  ASSERT_EQ(Submit(MakePlayer(1), "Near", 10).status, 200);
  EXPECT_EQ(Get("/v1/boards/0/top").body["entries"].size(), 1u) << "its own submit, at once";
  auto start = std::chrono::steady_clock::now();
  json entries;
  while (std::chrono::steady_clock::now() - start < 2s) {
    entries = ToReply(otherClient->Get("/v1/boards/0/top")).body["entries"];
    if (entries.size() == 1) break;
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_EQ(entries.size(), 1u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s) << "within the cache's 300 ms";
}

INSTANTIATE_TEST_SUITE_P(Stores, Operation, ::testing::Values("sqlite", "redis"), StoreName);

}  // namespace
}  // namespace rank::test
