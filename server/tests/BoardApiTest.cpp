// The board's API against the real server process, on each store.
#include <set>
#include <thread>

#include "RankFixture.h"
#include "testing/NameCases.h"

namespace rank::test {
namespace {

using nlohmann::json;

// Drives a real server process over HTTP with the same leaderboard checks for each store, and
// compares the JSON that comes back. Each test calls Start() before its first request, then
// submits and reads through the fixture, or through a client per thread where many submits must
// overlap. Players are made from numbers and the same number gives the same id and secret, so a
// test can look a player up again without keeping the object. Names reduces an entries array to
// its names in reply order, so comparing its result checks the ranking order as well as who is
// listed.
std::vector<std::string> Names(const json& entries) {
  std::vector<std::string> names;
  for (const json& e : entries) names.push_back(e["name"]);
  return names;
}

// Adds nothing to the fixture; it gives these tests a suite name of their own, which the
// instantiation at the end ties to the two stores.
class BoardApi : public RankTest {};

TEST_P(BoardApi, SubmitAndReadBack) {
  Start();
  Player mio = MakePlayer(1);
  Reply r = Submit(mio, "ミロ", 1234);
  ASSERT_EQ(r.status, 200) << r.body;
  // The whole body is compared, so an extra, missing or renamed field fails the test as much as a
  // wrong value does.
  EXPECT_EQ(r.body, (json{{"board", 0},
                          {"playerId", mio.id},
                          {"name", "ミロ"},
                          {"best", 1234},
                          {"rank", 1},
                          {"improved", true}}));

  Reply top = Get("/v1/boards/0/top?limit=10");
  ASSERT_EQ(top.status, 200);
  // nlohmann::json reads a brace list of string-keyed pairs as an object, so the additional outer
  // braces are what make entries an array holding one object. With one entry and a limit of 10
  // nothing is left to page, hence the null cursor.
  EXPECT_EQ(
      top.body,
      (json{{"board", 0},
            {"entries", {{{"rank", 1}, {"playerId", mio.id}, {"name", "ミロ"}, {"score", 1234}}}},
            {"nextCursor", nullptr}}));
  Reply me = Get("/v1/boards/0/players/" + mio.id);
  EXPECT_EQ(
      me.body,
      (json{{"board", 0}, {"playerId", mio.id}, {"name", "ミロ"}, {"score", 1234}, {"rank", 1}}));
  // Boards are separate.
  EXPECT_EQ(Get("/v1/boards/1/players/" + mio.id).body["error"]["code"], "unknown_player");
  // Compared with an explicit empty array, because a null or absent entries field would not be
  // equal to it.
  EXPECT_EQ(Get("/v1/boards/1/top").body["entries"], json::array());
  Reply health = Get("/v1/health");
  // The store named by the running server must be the test's own parameter, which shows that the
  // parameter really chose the store.
  EXPECT_EQ(health.body, (json{{"status", "ok"}, {"store", GetParam()}}));
}

TEST_P(BoardApi, BestOnlyAndTiesByWhoReachedFirst) {
  Start();
  Player a = MakePlayer(1), b = MakePlayer(2), c = MakePlayer(3);
  ASSERT_EQ(Submit(a, "Aki", 500).status, 200);
  ASSERT_EQ(Submit(b, "Ben", 500).status, 200);
  ASSERT_EQ(Submit(c, "Cho", 700).status, 200);

  // A lower score keeps the best but takes the new name.
  Reply lower = Submit(c, "Chou", 100);
  EXPECT_EQ(lower.body["best"], 700);
  EXPECT_EQ(lower.body["improved"], false);
  EXPECT_EQ(lower.body["rank"], 1);
  // Ties: Aki reached 500 first. Ben raising to 600 passes Aki; Aki equalling 600 later ranks
  // below.
  EXPECT_EQ(Names(Get("/v1/boards/0/top").body["entries"]),
            (std::vector<std::string>{"Chou", "Aki", "Ben"}));
  // 600 lies below Chou's 700 and above Aki's 500.
  EXPECT_EQ(Submit(b, "Ben", 600).body["rank"], 2);
  // Improvement is measured against the player's own best: going from 500 to 600 counts even
  // though Aki drops from second to third.
  Reply tie = Submit(a, "Aki", 600);
  EXPECT_EQ(tie.body["improved"], true);
  EXPECT_EQ(tie.body["rank"], 3);
  // An equal score is no improvement and keeps the earlier time.
  EXPECT_EQ(Submit(b, "Ben", 600).body["improved"], false);
  // This order proves that the repeated 600 did not count as new. Ben sent it after Aki's 600, so
  // taking its time would have put Aki second.
  Reply top = Get("/v1/boards/0/top");
  EXPECT_EQ(Names(top.body["entries"]), (std::vector<std::string>{"Chou", "Ben", "Aki"}));
  // Tied players get ranks of their own: Ben and Aki both hold 600 but are ranked 2 and 3.
  EXPECT_EQ(top.body["entries"][2]["rank"], 3);
  EXPECT_EQ(top.body["entries"][2]["score"], 600);
}

TEST_P(BoardApi, CursorWalksTenThousandEntriesWithoutGapsOrRepeats) {
  Start();
  constexpr int kPlayers = 10000;
  constexpr int kThreads = 8;
  std::vector<std::thread> threads;
  std::atomic<int> failures = 0;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value because the loop goes on changing t. The rest is
    // captured by reference and outlives the threads, which are joined below.
    threads.emplace_back([&, t] {
      auto client = Server().Client();
      // Thread t takes players t, t + 8, t + 16 and so on, so each player is submitted exactly
      // once without any shared counter.
      for (int i = t; i < kPlayers; i += kThreads) {
        // 37 and 450 have no common factor, so the scores cover 0 to 449 evenly, with 22 or 23
        // players on each. A page of 100 therefore spans more than four runs of ties.
        Player p = MakePlayer(static_cast<unsigned>(i));
        // Many equal scores, so that pages end inside runs of ties.
        json body{{"playerId", p.id},
                  {"secret", p.secret},
                  {"name", "p" + std::to_string(i)},
                  {"score", (i * 37) % 450}};
        auto r = client->Post("/v1/boards/3/scores", body.dump(), "application/json");
        // The result is empty when no response came, so it is tested before the status. Failures
        // are counted rather than asserted, since a fatal assertion would leave just this lambda
        // and let the test go on.
        if (!r || r->status != 200) ++failures;
      }
    });
  }
  for (auto& t : threads) t.join();
  // A lost submit would look like a gap in the paging below, so the test stops here instead.
  ASSERT_EQ(failures, 0);

  std::set<std::string> seen;
  // Larger than the highest score sent, 449, so the first entry passes the comparison.
  long long lastScore = 1LL << 40;
  int expectedRank = 1;
  std::string cursor;
  // 100 full pages cover the 10,000 players. The bound of 200 ends the walk even if the server
  // kept handing out cursors with empty pages.
  for (int page = 0; page < 200; ++page) {
    std::string path = "/v1/boards/3/top?limit=100";
    // The cursor is put in the query as received, so its format has to stay free of characters
    // that need escaping.
    if (!cursor.empty()) path += "&cursor=" + cursor;
    Reply r = Get(path);
    ASSERT_EQ(r.status, 200) << r.body;
    for (const json& e : r.body["entries"]) {
      // The counter runs on across pages: the first entry of the second page must have rank 101.
      ASSERT_EQ(e["rank"], expectedRank++);
      ASSERT_LE(e["score"].get<long long>(), lastScore);
      lastScore = e["score"];
      // insert reports false for an id already seen, which catches an entry served on both sides
      // of a page break.
      ASSERT_TRUE(seen.insert(e["playerId"]).second) << "repeated " << e;
    }
    if (r.body["nextCursor"].is_null()) break;
    cursor = r.body["nextCursor"];
  }
  // Repeats have already failed above, so a full count means that nobody was skipped either.
  EXPECT_EQ(seen.size(), static_cast<size_t>(kPlayers));
  // A player's own rank agrees with the walk.
  Player p = MakePlayer(1234);
  Reply me = Get("/v1/boards/3/players/" + p.id);
  // One neighbour on each side gives three entries with the player in the middle. Player 1234
  // scored 208, well inside the board, so both neighbours exist.
  Reply around = Get("/v1/boards/3/around/" + p.id + "?count=1");
  ASSERT_EQ(around.body["entries"].size(), 3u);
  EXPECT_EQ(around.body["entries"][1]["playerId"], p.id);
  EXPECT_EQ(around.body["entries"][1]["rank"], me.body["rank"]);
  // A cursor put together by hand from a score and ".0" must be accepted. Just the status is
  // checked, not which entry follows.
  Reply page = Get("/v1/boards/3/top?limit=1&cursor=" +
                   std::to_string(around.body["entries"][0]["score"].get<long long>()) + ".0");
  EXPECT_EQ(page.status, 200);
}

TEST_P(BoardApi, AroundAPlayerAtTheEdges) {
  Start();
  // Scores fall from 1000 to 910 in steps of 10, so player i has rank i + 1.
  for (int i = 0; i < 10; ++i) {
    ASSERT_EQ(Submit(MakePlayer(i), "n" + std::to_string(i), 1000 - i * 10).status, 200);
  }
  // An error reply has no entries and gives an empty list here, which then fails the comparison
  // with the expected ranks.
  auto ranks = [&](unsigned player, int count) {
    Reply r =
        Get("/v1/boards/0/around/" + MakePlayer(player).id + "?count=" + std::to_string(count));
    std::vector<int> out;
    for (const json& e : r.body["entries"]) out.push_back(e["rank"]);
    return out;
  };
  // The window is cut at the edge, not shifted: with nobody above rank 1, the reply has three
  // entries rather than five.
  EXPECT_EQ(ranks(0, 2), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(ranks(9, 2), (std::vector<int>{8, 9, 10}));
  EXPECT_EQ(ranks(5, 3), (std::vector<int>{3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(ranks(1, 10), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  Reply unknown = Get("/v1/boards/0/around/" + MakePlayer(77).id);
  EXPECT_EQ(unknown.status, 404);
  EXPECT_EQ(unknown.body["error"]["code"], "unknown_player");
}

TEST_P(BoardApi, WrongSecretIsRefusedAndWritesNothing) {
  Start();
  Player owner = MakePlayer(5);
  ASSERT_EQ(Submit(owner, "Owner", 300).status, 200);
  // The owner's id paired with another player's secret.
  Player thief{owner.id, MakePlayer(6).secret};
  // 900 would beat the stored 300, so a write that slipped through would show in the score as well
  // as the name.
  Reply r = Submit(thief, "Thief", 900);
  EXPECT_EQ(r.status, 403);
  EXPECT_EQ(r.body["error"]["code"], "wrong_secret");
  // The last argument is the board. The owner has no entry on board 2, so this refusal shows that
  // the secret belongs to the player and not to one board's entry.
  EXPECT_EQ(Submit(thief, "Thief", 900, 2).status, 403) << "the secret holds on every board";
  Reply me = Get("/v1/boards/0/players/" + owner.id);
  EXPECT_EQ(me.body["name"], "Owner");
  EXPECT_EQ(me.body["score"], 300);
  EXPECT_EQ(Get("/v1/boards/2/players/" + owner.id).status, 404);
  // The secret is never written to the log.
  EXPECT_EQ(Server().Log().find(owner.secret), std::string::npos);
  EXPECT_EQ(Server().Log().find(thief.secret), std::string::npos);
}

// Clients claiming one new player at once, each with a secret of its own (all may be checked
// before any is written, and written in one group): one is ranked, every other is refused and
// writes nothing, and the player is the winner's from then on.
TEST_P(BoardApi, ANewPlayerClaimedAtOnceGoesToOneSecret) {
  Start();
  constexpr int kClaims = 24;
  const std::string id = MakePlayer(1).id;
  // Every claim has the same id; the secrets come from players 100 to 123. Being a pure function
  // of i, it can rebuild the winner's credentials later.
  auto claim = [&](int i) { return Player{id, MakePlayer(100 + static_cast<unsigned>(i)).secret}; };
  // Sized before the threads start, so each writes a slot of its own without a lock and nothing is
  // reallocated under them.
  std::vector<Reply> replies(kClaims);
  std::atomic<int> ready = 0;
  std::vector<std::thread> threads;
  for (int i = 0; i < kClaims; ++i) {
    threads.emplace_back([&, i] {
      auto client = Server().Client();
      const Player p = claim(i);
      json body{{"playerId", p.id},
                {"secret", p.secret},
                {"name", "c" + std::to_string(i)},
                {"score", 10 * (i + 1)}};
      // A starting gate: client and body are ready by now, and the threads spin until all 24 have
      // arrived, so that the posts overlap as much as possible.
      ++ready;
      while (ready < kClaims) std::this_thread::yield();
      replies[static_cast<size_t>(i)] =
          ToReply(client->Post("/v1/boards/0/scores", body.dump(), "application/json"));
    });
  }
  for (auto& t : threads) t.join();
  int winner = -1;
  for (int i = 0; i < kClaims; ++i) {
    const Reply& r = replies[static_cast<size_t>(i)];
    if (r.status == 200) {
      EXPECT_EQ(winner, -1) << "a second claim was ranked: " << i;
      winner = i;
      // Claim i sends 10 * (i + 1), from 10 to 240, so the stored score tells which claim was
      // written.
      EXPECT_EQ(r.body["best"], 10 * (i + 1));
      EXPECT_EQ(r.body["rank"], 1);
    } else {
      EXPECT_EQ(r.status, 403) << r.body;
      EXPECT_EQ(r.body["error"]["code"], "wrong_secret");
    }
  }
  ASSERT_NE(winner, -1);
  Reply me = Get("/v1/boards/0/players/" + id);
  // Name and score are both checked against the winner, so a record mixed from two claims would
  // fail.
  EXPECT_EQ(me.body["name"], "c" + std::to_string(winner));
  EXPECT_EQ(me.body["score"], 10 * (winner + 1));
  EXPECT_EQ(Get("/v1/boards/0/top").body["entries"].size(), 1u);
  EXPECT_EQ(Submit(claim(winner), "Again", 1000).status, 200);
  // Any losing claim will do: claim 0, or claim 1 if 0 was the winner.
  EXPECT_EQ(Submit(claim(winner == 0 ? 1 : 0), "Late", 2000).status, 403);
}

TEST_P(BoardApi, NamesAreNormalised) {
  Start();
  // The cases cover trimming at both ends, a run of spaces around U+3000 becoming one space, and a
  // zero-width joiner kept inside an emoji. The 16 kana take 48 bytes in UTF-8, so it is
  // characters and not bytes that fit.
  struct Case {
    std::string sent, stored;
  } cases[] = {
      {"  ミロ  ", "ミロ"},
      {"Mi \u3000 ro", "Mi ro"},
      {"e\xCC\x81t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},  // a combining accent is composed
      {"あいうえおかきくけこさしすせそた", "あいうえおかきくけこさしすせそた"},  // 16 characters
      {"👩\u200D💻", "👩\u200D💻"},
  };
  unsigned n = 0;
  for (const Case& c : cases) {
    Reply r = Submit(MakePlayer(n++), c.sent, 10);
    EXPECT_EQ(r.status, 200) << c.sent << " " << r.body;
    EXPECT_EQ(r.body["name"], c.stored);
  }
}

// The table the game's tests check too: the server keeps and refuses the same names, and its
// refusal says which part of the rule it was.
TEST_P(BoardApi, NamesFollowTheSharedTable) {
  Start();
  unsigned n = 0;
  for (const names::testing::NameCase& c : names::testing::LoadNameCases(MIRO_NAME_CASES)) {
    // Not every case is valid UTF-8, so the body is written by hand around the raw name.
    Player p = MakePlayer(++n);
    // dump() escapes quotes and control characters but throws on invalid UTF-8. The not_utf8 cases
    // are therefore wrapped in bare quotes, which works as long as their text holds no quote or
    // backslash.
    std::string quoted = c.text;
    if (c.fault != "not_utf8")
      quoted = json(c.text).dump();
    else
      quoted = "\"" + c.text + "\"";
    Reply r =
        PostRaw("/v1/boards/0/scores", "{\"playerId\":\"" + p.id + "\",\"secret\":\"" + p.secret +
                                           "\",\"score\":1,\"name\":" + quoted + "}");
    // A case with a name is kept and holds the stored form; one without is refused, and its fault
    // says why.
    if (c.name) {
      EXPECT_EQ(r.status, 200) << c.why << ": " << r.body;
      EXPECT_EQ(r.body["name"], *c.name) << c.why;
    } else if (c.fault == "not_utf8") {
      // The JSON reader refuses invalid UTF-8 before the name rule sees it.
      EXPECT_EQ(r.body["error"]["code"], "bad_json") << c.why;
    } else {
      EXPECT_EQ(r.status, 400) << c.why;
      EXPECT_EQ(r.body["error"]["code"], "bad_name") << c.why << ": " << r.body;
      // The table's fault words are compared with the reply as they are, so renaming one means
      // changing the server and the table together.
      EXPECT_EQ(r.body["error"]["reason"], c.fault) << c.why;
    }
  }
}

TEST_P(BoardApi, SearchFindsPlayersByNamePrefix) {
  Start();
  ASSERT_EQ(Submit(MakePlayer(1), "Alice", 100).status, 200);
  ASSERT_EQ(Submit(MakePlayer(2), "Alina", 300).status, 200);
  ASSERT_EQ(Submit(MakePlayer(3), "Bob", 200).status, 200);
  Reply r = Get("/v1/boards/0/search?name=Ali");
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(Names(r.body["entries"]), (std::vector<std::string>{"Alina", "Alice"}));
  // The rank is the place on the whole board, not among the matches: Bob's 200 lies between Alina
  // and Alice, so Alice is third.
  EXPECT_EQ(r.body["entries"][1]["rank"], 3);
  EXPECT_EQ(Get("/v1/boards/0/search?name=Z").body["entries"], json::array());
  // An empty prefix is an error, not a match for everyone.
  EXPECT_EQ(Get("/v1/boards/0/search?name=").body["error"]["code"], "bad_name");
}

// Best first wherever the matches are: at the top, deep and few, or deep and many.
TEST_P(BoardApi, SearchIsBestFirstAtAnyDepth) {
  Start();
  // The groups do not overlap in score, which fixes the ranks: "top" holds 1 to 1000, "mid" 1001
  // to 1005 and "zz" 1006 to 3105. Within a group the highest number ranks first.
  struct Group {
    const char* name;
    int count;
    int baseScore;
  } groups[] = {{"top", 1000, 100000}, {"mid", 5, 50000}, {"zz", 2100, 1000}};
  std::vector<std::pair<std::string, int>> players;
  for (const Group& g : groups) {
    for (int i = 0; i < g.count; ++i) {
      char name[16];
      // Padding to four digits makes a longer prefix pick a block of numbers: "zz20" matches
      // zz2000 to zz2099.
      std::snprintf(name, sizeof(name), "%s%04d", g.name, i);
      players.emplace_back(name, g.baseScore + i);
    }
  }
  std::vector<std::thread> threads;
  std::atomic<int> failures = 0;
  for (size_t t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      auto client = Server().Client();
      for (size_t i = t; i < players.size(); i += 8) {
        Player p = MakePlayer(static_cast<unsigned>(i));
        json body{{"playerId", p.id},
                  {"secret", p.secret},
                  {"name", players[i].first},
                  {"score", players[i].second}};
        auto r = client->Post("/v1/boards/0/scores", body.dump(), "application/json");
        if (!r || r->status != 200) ++failures;
      }
    });
  }
  for (auto& t : threads) t.join();
  ASSERT_EQ(failures, 0);
  // For "zz0" the best match is zz0999. The 1,005 players of the other groups and the 1,100 from
  // zz1000 to zz2099 stand above it, hence rank 2106.
  struct Case {
    const char* prefix;
    std::vector<std::string> names;
    std::vector<int> ranks;
  } cases[] = {
      {"top", {"top0999", "top0998", "top0997"}, {1, 2, 3}},
      {"mid", {"mid0004", "mid0003", "mid0002"}, {1001, 1002, 1003}},
      {"zz", {"zz2099", "zz2098", "zz2097"}, {1006, 1007, 1008}},
      {"zz20", {"zz2099", "zz2098", "zz2097"}, {1006, 1007, 1008}},
      {"zz0", {"zz0999", "zz0998", "zz0997"}, {2106, 2107, 2108}},
      {"nobody", {}, {}},
  };
  for (const Case& c : cases) {
    Reply r = Get(std::string("/v1/boards/0/search?limit=3&name=") + c.prefix);
    ASSERT_EQ(r.status, 200) << c.prefix;
    EXPECT_EQ(Names(r.body["entries"]), c.names) << c.prefix;
    std::vector<int> ranks;
    for (const json& e : r.body["entries"]) ranks.push_back(e["rank"]);
    EXPECT_EQ(ranks, c.ranks) << c.prefix;
  }
}

INSTANTIATE_TEST_SUITE_P(Stores, BoardApi, ::testing::Values("sqlite", "redis"), StoreName);

}  // namespace
}  // namespace rank::test
