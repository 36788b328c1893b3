// The online board's client against servers that misbehave (the real server's own behaviour
// is tested against the real server in RankingServerTest).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/net/HttpRankingStore.h"
#include "support/DripServer.h"

namespace {

using miro::HttpRankingStore;
using miro::RankingFailure;

/// A loopback server on a free port, answering as the test says.
class FakeServer {
 public:
  // Binding happens before the thread starts, so port is known at once. The constructor returns
  // only when the server is running, so neither a test's first request nor the stop in the
  // destructor can get ahead of the listening thread.
  FakeServer() {
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~FakeServer() {
    // stop makes listen_after_bind return, which lets the join finish. Destroying a thread that is
    // still joinable would terminate the program.
    server.stop();
    thread.join();
  }
  // Public so that a test can add its handlers. The server is already listening by then, so they
  // must be in place before the first request.
  httplib::Server server;
  int port = 0;

 private:
  std::thread thread;
};

/// A port on which nothing listens: bound for a moment, then closed.
int DeadPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose a free port. getsockname then writes the choice into addr in
  // network byte order, hence the ntohs at the end.
  addr.sin_port = 0;
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t length = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length);
  close(fd);
  return ntohs(addr.sin_port);
}

miro::ServerAddress Loopback(int port) {
  // The result is dereferenced unchecked, so port must be one the parser accepts; 0, for instance,
  // is refused.
  return *miro::ParseServerAddress("http://127.0.0.1:" + std::to_string(port));
}

TEST(HttpRankingStoreTest, AddressesAreReadStrictly) {
  auto a = miro::ParseServerAddress("http://127.0.0.1:8080/game/");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->host, "127.0.0.1");
  EXPECT_EQ(a->port, 8080);
  // The trailing slash is dropped, so that a path beginning with "/v1" can follow the prefix
  // without a double slash.
  EXPECT_EQ(a->prefix, "/game");
  EXPECT_EQ(miro::ParseServerAddress("https://rank.example.org")->port, 443);
  a = miro::ParseServerAddress("http://[::1]:9/a_b~c.d/e-f");
  ASSERT_TRUE(a);
  // The brackets of an IPv6 address stay part of the host.
  EXPECT_EQ(a->host, "[::1]");
  EXPECT_EQ(a->port, 9);
  EXPECT_EQ(a->prefix, "/a_b~c.d/e-f");
  for (const std::string bad :
       {"", "127.0.0.1:8080", "ftp://host", "http://user@host", "http://host:99999",
        "http://host/a?b=c", "http://host/a#b", "http://ho st", "javascript:alert(1)", "http://",
        "http://:80", "http://host:", "http://host:0", "http://[]", "http://[::1", "http://[g::1]",
        "https//host", "http://host:80x", "http:/host"}) {
    EXPECT_FALSE(miro::ParseServerAddress(bad)) << bad;
  }
  // Very long addresses are refused whole, in one pass, and never overflow anything.
  for (const size_t length : {size_t{2049}, size_t{100000}, size_t{10000000}}) {
    EXPECT_FALSE(miro::ParseServerAddress("http://" + std::string(length, 'a'))) << length;
    EXPECT_FALSE(miro::ParseServerAddress("http://h/" + std::string(length, '/'))) << length;
  }
  // This address has 7 + 2000 + 3 = 2010 characters and is accepted, while the shortest one
  // refused above has 7 + 2049 = 2056, so the length limit lies between the two.
  EXPECT_TRUE(miro::ParseServerAddress("http://" + std::string(2000, 'a') + ":1/"));
}

TEST(HttpRankingStoreTest, NoAnswerIsOfflineAndASlowAnswerTimesOut) {
  HttpRankingStore dead(Loopback(DeadPort()));
  try {
    dead.Top(0, 100);
    FAIL() << "a dead port answered";
  } catch (const RankingFailure& f) {
    EXPECT_EQ(f.kind, RankingFailure::Kind::Offline);
  }

  FakeServer slow;
  slow.server.Get("/v1/boards/0/top", [](const httplib::Request&, httplib::Response& res) {
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    res.set_content(R"({"board":0,"entries":[],"nextCursor":null})", "application/json");
  });
  // The handler answers after 800 ms but the client reads for only 200 ms. Finishing in under 700
  // ms therefore shows that the client gave up and did not wait for the answer.
  HttpRankingStore impatient(Loopback(slow.port),
                             {.connectMs = 300, .readMs = 200, .writeMs = 300});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(
      {
        try {
          impatient.Top(0, 100);
        } catch (const RankingFailure& f) {
          EXPECT_EQ(f.kind, RankingFailure::Kind::Offline);
          // Thrown again so that the enclosing EXPECT_THROW sees it, once the kind has been
          // checked.
          throw;
        }
      },
      RankingFailure);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(700));
}

TEST(HttpRankingStoreTest, RepliesThatCannotBeUsedAreErrorsNamedByCode) {
  struct Case {
    const char* what;
    int status;
    std::string body;
    std::string code;
    // Zero means that the handler sends no Retry-After header, and the failure is then expected to
    // carry 0 as well.
    int retryAfter = 0;
  } cases[] = {
      {"not JSON", 200, "<html>hello</html>", "bad_reply"},
      {"no entries", 200, R"({"board":0})", "bad_reply"},
      {"too many entries", 200,
       [] {
         // Builds 101 entries, one more than the 100 the test asks for. An overlong list spoils
         // the whole reply, unlike a single bad entry, which is merely left out.
         std::string list;
         for (int i = 0; i < 101; ++i)
           list += std::string(i ? "," : "") + R"({"rank":1,"playerId":"a","name":"x","score":1})";
         return R"({"entries":[)" + list + "]}";
       }(),
       "bad_reply"},
      {"a huge reply", 200, std::string(HttpRankingStore::kMaxReplyBytes + 10, ' ') + "{}",
       "bad_reply"},
      {"rate limited", 429, R"({"error":{"code":"rate_limited","message":"slow down"}})",
       "rate_limited", 7},
      {"a server error without a body", 500, "", "http_500"},
      {"an unavailable store", 503, R"({"error":{"code":"unavailable","message":"later"}})",
       "unavailable"},
  };
  // When the error body names a code, the failure carries that code; without a body it is made
  // from the status, as in "http_500". A 200 reply that cannot be used gives "bad_reply".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new server for each case, so that just one handler is registered for the path.
    FakeServer fake;
    fake.server.Get("/v1/boards/0/top", [&c](const httplib::Request&, httplib::Response& res) {
      res.status = c.status;
      if (c.retryAfter) res.set_header("Retry-After", std::to_string(c.retryAfter));
      res.set_content(c.body, "application/json");
    });
    HttpRankingStore store(Loopback(fake.port));
    try {
      store.Top(0, 100);
      // FAIL returns from the test function, so one accepted reply also skips the cases after it.
      FAIL() << "accepted";
    } catch (const RankingFailure& f) {
      EXPECT_EQ(f.kind, RankingFailure::Kind::Error);
      EXPECT_EQ(f.code, c.code) << f.what();
      EXPECT_EQ(f.retryAfterSeconds, c.retryAfter);
    }
  }
}

TEST(HttpRankingStoreTest, TheSecretTravelsOnlyInTheBodyAndNeverInAFailure) {
  FakeServer fake;
  std::string seenBody;
  std::string seenPath;
  fake.server.Post("/prefix/v1/boards/0/scores", [&](const httplib::Request& req,
                                                     httplib::Response& res) {
    // Written on the server's thread before the reply goes out, and read by the test only after
    // Submit has failed on that reply.
    seenBody = req.body;
    seenPath = req.path;
    res.status = 403;
    res.set_content(R"({"error":{"code":"wrong_secret","message":"the secret does not match"}})",
                    "application/json");
  });
  HttpRankingStore store(
      *miro::ParseServerAddress("http://127.0.0.1:" + std::to_string(fake.port) + "/prefix"));
  const std::string secret(64, 'c');
  try {
    store.Submit(0, {std::string(32, 'a'), secret, "ミロ"}, 1234);
    FAIL();
  } catch (const RankingFailure& f) {
    EXPECT_EQ(f.code, "wrong_secret");
    EXPECT_EQ(std::string(f.what()).find(secret), std::string::npos);
  }
  EXPECT_EQ(seenPath, "/prefix/v1/boards/0/scores");
  // Without this check the other two could pass merely because the secret was never sent.
  EXPECT_NE(seenBody.find(secret), std::string::npos);
  EXPECT_EQ(seenPath.find(secret), std::string::npos);
}

}  // namespace

namespace {

TEST(HttpRankingStoreTest, AnAnswerDrippedAByteAtATimeIsCutOffAtTheRequestsDeadline) {
  // A byte every 50 ms: the read timeout (300 ms) starts again at each one and never fires.
  testing_support::DripServer drip(50);
  // requestMs limits the request as a whole, however often bytes arrive: at one byte per 50 ms,
  // about 20 bytes fit into the 1000 ms.
  HttpRankingStore store(Loopback(drip.Port()),
                         {.connectMs = 500, .readMs = 300, .writeMs = 500, .requestMs = 1000});
  try {
    store.Top(0, 100);
    FAIL() << "a dripped answer was taken";
  } catch (const RankingFailure& f) {
    EXPECT_EQ(f.kind, RankingFailure::Kind::Offline);
    // A read timeout is reported as Offline too, so only the message shows that the deadline ended
    // the request.
    EXPECT_NE(std::string(f.what()).find("no whole answer within 1000 ms"), std::string::npos)
        << f.what();
  }
}

TEST(HttpRankingStoreTest, CancelEndsARequestInFlightAndEveryLaterOne) {
  testing_support::DripServer drip(50);
  // With read and request limits of an hour, neither can end the request during the test, which
  // leaves Cancel as the cause.
  HttpRankingStore store(Loopback(drip.Port()),
                         {.connectMs = 500, .readMs = 3600000, .requestMs = 3600000});
  // Written by the request thread and read only after the join, so it needs no lock.
  std::string failed;
  std::thread request([&] {
    try {
      store.Top(0, 100);
    } catch (const RankingFailure& f) {
      failed = f.code;
    }
  });
  while (drip.Connections() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // The loop above has seen the connection arrive, so the cancel meets a request in flight and not
  // one yet to start.
  store.Cancel();
  request.join();  // at once, or never
  EXPECT_EQ(failed, "offline");
  // Cancel is lasting: this call fails as well, and the connection count below stays at 1 because
  // it never reaches the server.
  EXPECT_THROW(store.Top(0, 100), RankingFailure);
  EXPECT_EQ(drip.Connections(), 1) << "no request after the cancel";
}

}  // namespace

namespace {

TEST(HttpRankingStoreTest, AnEntryThatCannotBeShownIsLeftOutAndTheRestOfTheBoardKept) {
  const char* bad[] = {
      R"({"rank":2,"playerId":"b","name":"evil\u202e","score":5})",
      R"({"rank":2,"playerId":"b","name":"a\u0085b","score":5})",
      R"({"rank":2,"playerId":"b","name":"a\nb","score":5})",
      R"({"rank":2,"playerId":"b","name":"x","score":"5"})",
      R"({"rank":2,"playerId":"b","name":"x","score":-1})",
      R"({"rank":0,"playerId":"b","name":"x","score":5})",
      R"({"rank":2,"name":"x","score":5})",
      R"("not an entry")",
  };
  for (const char* entry : bad) {
    SCOPED_TRACE(entry);
    FakeServer fake;
    // The bad entry stands between two good ones, which shows that reading goes on after it.
    const std::string body =
        std::string(R"({"entries":[{"rank":1,"playerId":"a","name":"Miro","score":9},)") + entry +
        R"(,{"rank":3,"playerId":"c","name":"ミロ","score":1}]})";
    fake.server.Get("/v1/boards/0/top", [&body](const httplib::Request&, httplib::Response& res) {
      res.set_content(body, "application/json");
    });
    HttpRankingStore store(Loopback(fake.port));
    const auto entries = store.Top(0, 100);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "Miro");
    EXPECT_EQ(entries[1].name, "ミロ");
    // The ranks are kept as the server sent them: the gap left by the dropped entry is not closed
    // up.
    EXPECT_EQ(entries[1].rank, 3);
    const auto notices = store.TakeNotices();
    ASSERT_EQ(notices.size(), 1u);
    // The notice counts entries from 1 by their position in the reply, so the middle one is entry
    // 2.
    EXPECT_NE(notices[0].find("in entry 2: that entry is left out"), std::string::npos)
        << notices[0];
  }
}

}  // namespace
