// What an attacker sends, against the real server process: framing tricks, floods of slow and
// idle connections, endless bodies, forged forwarded addresses and forged log lines.
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "RankFixture.h"
#include "RawConnection.h"

namespace rank::test {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Sends malformed, oversized, slow and forged requests to a live server on each store, then checks
// the answers, memory use and log, and that an ordinary client is still served. Most requests are
// written as raw bytes through RawConnection, because an HTTP client library would not produce
// them. SubmitBody supplies valid bodies, so the framing or headers around them are what is being
// tested. Start() takes additional server options and has to come before anything that uses
// Server().
class HostileTraffic : public RankTest {
 protected:
  std::string SubmitBody(unsigned n, const std::string& name = "Mio") {
    Player p = MakePlayer(n);
    return json{{"playerId", p.id}, {"secret", p.secret}, {"name", name}, {"score", 10}}.dump();
  }

  // The raw answer to `request` sent whole, read until the server closes (or 5 s).
  std::string Exchange(const std::string& request, const char* source = nullptr) {
    RawConnection raw(Server().Port(), source);
    std::string response;
    // Reading starts before sending, because the server may refuse and close while the request is
    // still on its way. For the same reason Send's result is ignored. The response is touched
    // again only after the join. A request that leaves the connection open takes the full 5 s, so
    // the ordinary ones ask for Connection: close.
    std::thread reader([&] { response = raw.ReadAll(5s); });
    raw.Send(request);
    reader.join();
    return response;
  }

  // Resident memory of the server process from Linux's /proc, in kB, or -1 if the line cannot be
  // read.
  long ServerRssKb() {
    std::ifstream status("/proc/" + std::to_string(Server().Pid()) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      // "VmRSS:" is 6 characters long; atol skips the blanks after it and stops at the unit.
      if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return -1;
  }

  // Health, a read and a submit from a well-behaved client, each within a second.
  void ExpectNormalClientServed(unsigned player) {
    auto client = Server().Client();
    // Uses non-fatal checks, so one slow or failed request is reported and the others are still
    // tried.
    auto timed = [&](const char* what, auto&& request) {
      auto start = Clock::now();
      auto result = request();
      auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
      EXPECT_TRUE(result && result->status == 200) << what;
      EXPECT_LT(took.count(), 1000) << what << " took " << took.count() << " ms";
    };
    timed("health", [&] { return client->Get("/v1/health"); });
    timed("read", [&] { return client->Get("/v1/boards/0/top?limit=10"); });
    timed("submit", [&] {
      return client->Post("/v1/boards/0/scores", SubmitBody(player), "application/json");
    });
  }
};

TEST_P(HostileTraffic, FramingErrorsAreRefusedAndTheConnectionClosed) {
  Start();
  // Every submit below carries player 1's valid body. That is why a 404 for this player at the end
  // shows that none of them was written.
  std::string body = SubmitBody(1);
  std::string length = std::to_string(body.size());
  // Stops short of the blank line that ends a request head, so each case can add headers of its
  // own.
  std::string submit = "POST /v1/boards/0/scores HTTP/1.1\r\nHost: x\r\n";
  // Lengths that repeat, conflict or compete with chunked coding are refused even when they agree.
  // A proxy and a server that each settled on a different one would disagree about where the
  // request ends, and the rest could pass for a second request.
  struct Case {
    const char* what;
    std::string request;
  } cases[] = {
      // What follows a refused request line is never read as a request of its own.
      {"bad request line, then a submit",
       "GARBAGE\r\n\r\n" + submit + "Content-Length: " + length + "\r\n\r\n" + body},
      {"two equal Content-Lengths",
       submit + "Content-Length: " + length + "\r\nContent-Length: " + length + "\r\n\r\n" + body},
      {"two different Content-Lengths",
       submit + "Content-Length: 2\r\nContent-Length: " + length + "\r\n\r\n" + body},
      {"a list as Content-Length",
       submit + "Content-Length: " + length + ", " + length + "\r\n\r\n" + body},
      {"negative Content-Length", submit + "Content-Length: -1\r\n\r\n" + body},
      {"Content-Length and chunked",
       submit + "Content-Length: " + length + "\r\nTransfer-Encoding: chunked\r\n\r\n" + body},
      {"a transfer coding other than chunked", submit + "Transfer-Encoding: gzip\r\n\r\n" + body},
      {"two Transfer-Encoding lines",
       submit + "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n"},
      {"a broken chunk size", submit + "Transfer-Encoding: chunked\r\n\r\nzz\r\n" + body},
      {"a header line without a colon", submit + "Just words\r\n\r\n"},
      {"a NUL in a header", submit + std::string("X-A: a\0b\r\n\r\n", 13)},
      {"a bad escape in the path", "GET /v1/boards/0/top%zz HTTP/1.1\r\nHost: x\r\n\r\n"},
      {"an unknown HTTP version", "GET /v1/health HTTP/7.1\r\nHost: x\r\n\r\n"},
  };
  for (const Case& c : cases) {
    auto start = Clock::now();
    std::string response = Exchange(c.request);
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    EXPECT_EQ(StatusOf(response), 400) << c.what << ": " << response;
    EXPECT_EQ(CodeOf(response), "bad_request") << c.what;
    // A second response would mean that the bytes after the refused part had been read as another
    // request.
    EXPECT_EQ(ResponseCount(response), 1) << c.what << ": " << response;
    // Closed by the server at once, not at a deadline.
    EXPECT_LT(took.count(), 3000) << c.what;
  }
  EXPECT_EQ(Get("/v1/boards/0/players/" + MakePlayer(1).id).status, 404) << "nothing was written";
  // A well-formed chunked submit is taken.
  std::string chunked = submit + "Transfer-Encoding: chunked\r\n\r\n" + [&] {
    // Chunk sizes are hexadecimal without a prefix: a body of 171 bytes would be announced as
    // "ab".
    std::ostringstream hex;
    hex << std::hex << body.size();
    return hex.str();
  }() + "\r\n" + body + "\r\n0\r\n\r\n";
  RawConnection raw(Server().Port());
  ASSERT_TRUE(raw.Send(chunked));
  // The request does not ask for a close, so the connection may stay open and the read then ends
  // at its one-second limit.
  std::string response = raw.ReadAll(1s);
  EXPECT_EQ(StatusOf(response), 200) << response;
  // A client that waits to be asked for its body is asked.
  std::string body2 = SubmitBody(2);
  RawConnection asking(Server().Port());
  ASSERT_TRUE(asking.Send(submit + "Expect: 100-continue\r\nContent-Length: " +
                          std::to_string(body2.size()) + "\r\n\r\n"));
  // Just the head has been sent at this point, so the server has to answer 100 without having seen
  // the body. The final 200 comes on the same connection after the body.
  EXPECT_EQ(StatusOf(asking.ReadAll(500ms)), 100);
  ASSERT_TRUE(asking.Send(body2));
  EXPECT_EQ(StatusOf(asking.ReadAll(1s)), 200);
}

TEST_P(HostileTraffic, AnEndlessChunkedBodyIsRefusedWithinTheBodyLimit) {
  Start();
  long before = ServerRssKb();
  RawConnection raw(Server().Port());
  std::string response;
  // Drains the connection all the while, since the refusal is expected in the middle of the
  // upload.
  std::thread reader([&] { response = raw.ReadAll(20s); });
  ASSERT_TRUE(
      raw.Send("POST /v1/boards/0/scores HTTP/1.1\r\nHost: x\r\n"
               "Transfer-Encoding: chunked\r\n\r\n"));
  // 100 MB in chunks of 64 KiB, as fast as the server takes them.
  std::string chunk = "10000\r\n" + std::string(65536, 'x') + "\r\n";
  // Counts framing as well: "10000" is hexadecimal for 65536, and with its line end and the one
  // after the data a chunk is 65,545 bytes.
  size_t sent = 0;
  long peakKb = before;
  // Send fails once the server has closed the connection, which is the expected way out of this
  // loop.
  while (sent < (100u << 20) && raw.Send(chunk)) {
    sent += chunk.size();
    // Samples memory about once every 4 MiB, at the first chunk past each multiple. 64 chunks make
    // 4,194,880 bytes, 576 past 4 MiB, so that chunk triggers a reading.
    if (sent % (4u << 20) < chunk.size()) peakKb = std::max(peakKb, ServerRssKb());
  }
  reader.join();
  EXPECT_EQ(StatusOf(response), 413) << response.substr(0, 300);
  EXPECT_EQ(CodeOf(response), "body_too_large");
  // Reaching the full amount would mean that the loop ended by its own bound and not by the
  // server's refusal.
  EXPECT_LT(sent, 100u << 20) << "the server read the whole body";
  peakKb = std::max(peakKb, ServerRssKb());
  // The limit is on total resident memory, 100 MiB, not on growth; the starting value is there for
  // the message.
  EXPECT_LT(peakKb, 100 * 1024) << "RSS " << peakKb << " kB (before " << before << " kB)";
  ExpectNormalClientServed(2);
}

TEST_P(HostileTraffic, SlowAndIdleConnectionsDoNotHoldUpAClient) {
  // Raised before Start, as a child process inherits the limit and the server needs a descriptor
  // for each connection too. 6,000 leaves room beyond the 5,300 connections.
  if (RaiseDescriptorLimit() < 6000) {
    GTEST_SKIP() << "this process may open too few files for 5,300 connections";
  }
  // The per-address cap is lifted, so that it is the event loop, not the cap, that copes.
  Start({"--max-connections-per-address", "100000", "--head-timeout-ms", "20000",
         "--request-timeout-ms", "30000", "--read-timeout-ms", "20000"});
  // Kept in vectors so that the connections stay open until the test ends. The raised timeouts are
  // well above the two waits of 3 s below, so the server should not drop them in between.
  std::vector<std::unique_ptr<RawConnection>> idle;
  for (int i = 0; i < 5000; ++i) {
    idle.push_back(std::make_unique<RawConnection>(Server().Port()));
    ASSERT_TRUE(idle.back()->Connected()) << "connection " << i;
  }
  std::vector<std::unique_ptr<RawConnection>> slow;
  // Without a line end or a blank line the head is incomplete, so the server has to go on waiting
  // for each of these.
  const std::string head = "POST /v1/boards/0/scores HTTP/1.1\r\nHost: x\r\nContent-Length: 90";
  for (int i = 0; i < 300; ++i) {
    slow.push_back(std::make_unique<RawConnection>(Server().Port()));
    ASSERT_TRUE(slow.back()->Send(head.substr(0, 1)));
  }
  ExpectNormalClientServed(1);
  // A byte every 3 s on each slow connection.
  for (size_t byte = 1; byte < 3; ++byte) {
    std::this_thread::sleep_for(3s);
    for (auto& s : slow) s->Send(head.substr(byte, 1));
    ExpectNormalClientServed(1 + static_cast<unsigned>(byte));
  }
}

TEST_P(HostileTraffic, ConnectionsFromOneAddressAreCapped) {
  Start({"--max-connections-per-address", "4"});
  // The start's own health checks have closed their connections by now.
  std::this_thread::sleep_for(200ms);
  std::vector<std::unique_ptr<RawConnection>> held;
  for (int i = 0; i < 4; ++i) held.push_back(std::make_unique<RawConnection>(Server().Port()));
  // A connection is complete for the client before the server has accepted it, so the server gets
  // a moment to count these four before the fifth arrives.
  std::this_thread::sleep_for(100ms);
  RawConnection fifth(Server().Port());
  EXPECT_TRUE(fifth.ClosedWithin(2s)) << "a fifth connection from one address is closed";
  // Another address is served; a freed place is taken again.
  EXPECT_EQ(StatusOf(Exchange("GET /v1/health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
                              "127.0.0.2")),
            200);
  // Destroying the object closes its connection. The pause lets the server notice, after which the
  // next request is the fourth from this address again.
  held.pop_back();
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(StatusOf(Exchange("GET /v1/health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")),
            200);
}

TEST_P(HostileTraffic, AForgedForwardedLineIsNotTheClient) {
  // A client's own X-Forwarded-For line stands before the proxy's: the limit counts the proxy's.
  Start({"--address-rate", "3/3600", "--trust-forwarded-for", "1"});
  std::vector<int> statuses;
  // The forged address changes with each request while the proxy's line stays 10.0.0.1. Counting
  // the forged one would let all six through; counting the proxy's uses up the three allowed. Each
  // request is also for a different player, so it is not a player's own limit that stops them.
  for (unsigned i = 0; i < 6; ++i) {
    std::string body = SubmitBody(i);
    std::string response = Exchange(
        "POST /v1/boards/0/scores HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
        "X-Forwarded-For: 6.6.6." +
        std::to_string(i) + "\r\nX-Forwarded-For: 10.0.0.1\r\nContent-Length: " +
        std::to_string(body.size()) + "\r\n\r\n" + body);
    statuses.push_back(StatusOf(response));
  }
  EXPECT_EQ(statuses, (std::vector<int>{200, 200, 200, 429, 429, 429}));
}

TEST_P(HostileTraffic, TheClientAddressIsReadFromTheRightAcrossEveryLine) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> lines;
    const char* client;
  } cases[] = {
      {{"--trust-forwarded-for", "1"}, {"6.6.6.6", "10.0.0.1"}, "10.0.0.1"},
      {{"--trust-forwarded-for", "1"}, {"6.6.6.6, 10.0.0.1"}, "10.0.0.1"},
      {{"--trust-forwarded-for", "2"}, {"1.1.1.1, 2.2.2.2", "3.3.3.3"}, "2.2.2.2"},
      {{"--trust-forwarded-for", "3"}, {"2.2.2.2"}, "2.2.2.2"},  // fewer hops: the leftmost
      {{"--trust-forwarded-for", "1"}, {"not an address"}, "127.0.0.1"},
      {{"--trust-forwarded-for", "0"}, {"6.6.6.6"}, "127.0.0.1"},
      {{"--trusted-proxy", "127.0.0.1,10.0.0.0/8"}, {"6.6.6.6, 5.5.5.5", "10.1.2.3"}, "5.5.5.5"},
      {{"--trusted-proxy", "10.0.0.0/8"}, {"5.5.5.5"}, "127.0.0.1"},  // the peer is no proxy
  };
  for (const Case& c : cases) {
    // Runs the server anew with this case's options, since they are given on the command line.
    Start(c.args);
    std::string request = "GET /v1/boards/0/top HTTP/1.1\r\nHost: x\r\nConnection: close\r\n";
    for (const std::string& line : c.lines) request += "X-Forwarded-For: " + line + "\r\n";
    EXPECT_EQ(StatusOf(Exchange(request + "\r\n")), 200);
    // The log holds every start of this test: the last line is this one's.
    std::string log = Server().Log();
    std::regex line(" info (\\S+) GET /v1/boards/0/top 200 ");
    std::string client;
    // Each match overwrites the one before, so the loop ends with the address from the last
    // matching line.
    for (std::sregex_iterator it(log.begin(), log.end(), line), end; it != end; ++it) {
      client = (*it)[1].str();
    }
    EXPECT_EQ(client, c.client) << c.args[0] << " " << c.args[1];
  }
}

TEST_P(HostileTraffic, EveryRequestIsOneLogLine) {
  Start();
  // Has the shape of a genuine log line, so it would pass for one if its text ever began a line.
  std::string forged = "2026-01-01T00:00:00.000 info 6.6.6.6 POST /v1/admin 200 1.00ms";
  std::string encoded;
  // Percent-encodes the line break and the spaces so that the request line itself stays valid; the
  // break appears only once the server decodes the path.
  for (char c : "%0a" + forged) encoded += c == ' ' ? std::string("%20") : std::string(1, c);
  EXPECT_EQ(Get("/v1/boards/0/top" + encoded).status, 404);
  EXPECT_EQ(StatusOf(Exchange("GET /v1/health\x7f HTTP/1.1\r\nHost: x\r\n\r\n")), 400);
  // The answer does not matter here, just what the decoded carriage return and line feed do to the
  // log.
  Get("/v1/boards/0/search?name=%0d%0aforged");
  std::istringstream log(Server().Log());
  // Date, time to the millisecond, a level word and a space: the start that every log line must
  // have. The tail of a split line would lack it.
  std::regex stamp("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3} \\w+ ");
  std::string line;
  int lines = 0;
  while (std::getline(log, line)) {
    ++lines;
    EXPECT_TRUE(std::regex_search(line, stamp)) << "a line of its own: " << line;
    EXPECT_NE(line.rfind("2026-01-01", 0), 0u) << line;
  }
  // Guards the loop above, whose checks would all pass on an empty log.
  EXPECT_GT(lines, 3);
  // The line break must appear as the four characters \x0a, which shows that the request was
  // logged with the byte escaped and not dropped.
  EXPECT_NE(Server().Log().find("/v1/boards/0/top\\x0a2026-01-01"), std::string::npos)
      << Server().Log();
}

INSTANTIATE_TEST_SUITE_P(Stores, HostileTraffic, ::testing::Values("sqlite", "redis"), StoreName);

}  // namespace
}  // namespace rank::test
