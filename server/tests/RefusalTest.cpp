// Everything the server refuses: each answer's status and code, and that nothing was written.
#include <thread>

#include "RankFixture.h"
#include "RawConnection.h"

namespace rank::test {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Fixture for the refusal tests, run once per store by the instantiation at the end of the file.
// It adds one check to RankTest, made through the public API rather than by looking into the
// store.
class Refusals : public RankTest {
 protected:
  // Meaningful only before the test's first successful submit, and the player lookup only tells
  // something if the bad submits used MakePlayer(1). Board 1 is read as well because a submit to
  // the path "01", if it were taken as a number, would land there. An error answer has no entries
  // array, so it fails the comparison too.
  void ExpectNothingWritten() {
    for (int board : {0, 1}) {
      Reply top = Get("/v1/boards/" + std::to_string(board) + "/top");
      EXPECT_EQ(top.body["entries"], json::array()) << "board " << board;
    }
    EXPECT_EQ(Get("/v1/boards/0/players/" + MakePlayer(1).id).status, 404);
  }
};

TEST_P(Refusals, EveryBadSubmitGetsItsCodeAndWritesNothing) {
  Start();
  Player p = MakePlayer(1);
  // Builds a submit that is valid except for the given changes, so that a refusal can be traced to
  // one cause. A null value removes the field, another value replaces or adds it: {{"score",
  // nullptr}} sends no score at all, {{"score", -1}} sends -1, and {} leaves the body valid.
  auto body = [&](json changes) {
    json b{{"playerId", p.id}, {"secret", p.secret}, {"name", "Mio"}, {"score", 10}};
    for (auto& [key, value] : changes.items()) {
      if (value.is_null()) {
        b.erase(key);
      } else {
        b[key] = value;
      }
    }
    return b.dump();
  };
  // The spaces before the oversized body are legal JSON, so size alone is at fault there. The bad
  // UTF-8 and lone surrogate bodies are written by hand, because dump() throws on invalid UTF-8
  // and would escape the backslash. A score of the wrong type is bad_field, while a number that is
  // negative, fractional or too large is bad_score. The NUL name passes its length of 5, or the
  // string would end after "Mi".
  struct Case {
    const char* what;
    std::string path;
    std::string body;
    int status;
    const char* code;
  } cases[] = {
      {"oversized body", "/v1/boards/0/scores", std::string(140000, ' ') + body({}), 413,
       "body_too_large"},
      {"deep JSON", "/v1/boards/0/scores", std::string(1000, '[') + std::string(1000, ']'), 400,
       "bad_json"},
      {"nested field", "/v1/boards/0/scores", body({{"extra", {{"a", {{"b", 1}}}}}}), 400,
       "bad_json"},
      {"malformed JSON", "/v1/boards/0/scores", "{\"playerId\": ", 400, "bad_json"},
      {"not an object", "/v1/boards/0/scores", "[1,2]", 400, "bad_json"},
      {"empty body", "/v1/boards/0/scores", "", 400, "bad_json"},
      {"bad UTF-8", "/v1/boards/0/scores",
       "{\"playerId\":\"" + p.id + "\",\"secret\":\"" + p.secret +
           "\",\"name\":\"M\xC3\x28o\",\"score\":1}",
       400, "bad_json"},
      {"lone surrogate", "/v1/boards/0/scores",
       "{\"playerId\":\"" + p.id + "\",\"secret\":\"" + p.secret +
           "\",\"name\":\"\\ud800\",\"score\":1}",
       400, "bad_json"},
      {"score as text", "/v1/boards/0/scores", body({{"score", "10"}}), 400, "bad_field"},
      {"score missing", "/v1/boards/0/scores", body({{"score", nullptr}}), 400, "bad_field"},
      {"score boolean", "/v1/boards/0/scores", body({{"score", true}}), 400, "bad_field"},
      {"score fraction", "/v1/boards/0/scores", body({{"score", 10.5}}), 400, "bad_score"},
      {"score negative", "/v1/boards/0/scores", body({{"score", -1}}), 400, "bad_score"},
      {"score too large", "/v1/boards/0/scores", body({{"score", 100000001}}), 400, "bad_score"},
      {"score huge", "/v1/boards/0/scores", body({{"score", 18446744073709551615ull}}), 400,
       "bad_score"},
      {"name empty", "/v1/boards/0/scores", body({{"name", ""}}), 400, "bad_name"},
      {"name blank", "/v1/boards/0/scores", body({{"name", " \t\u3000 "}}), 400, "bad_name"},
      {"name 17 characters", "/v1/boards/0/scores",
       body({{"name", "あいうえおかきくけこさしすせそたち"}}), 400, "bad_name"},
      {"name line break", "/v1/boards/0/scores", body({{"name", "Mi\nro"}}), 400, "bad_name"},
      {"name tab", "/v1/boards/0/scores", body({{"name", "Mi\tro"}}), 400, "bad_name"},
      {"name line separator", "/v1/boards/0/scores", body({{"name", "Mi\u2028ro"}}), 400,
       "bad_name"},
      {"name control", "/v1/boards/0/scores", body({{"name", "Mi\x07ro"}}), 400, "bad_name"},
      {"name NUL", "/v1/boards/0/scores", body({{"name", std::string("Mi\0ro", 5)}}), 400,
       "bad_name"},
      {"name bidi override", "/v1/boards/0/scores", body({{"name", "Mi\u202Ero"}}), 400,
       "bad_name"},
      {"name number", "/v1/boards/0/scores", body({{"name", 5}}), 400, "bad_field"},
      {"player id short", "/v1/boards/0/scores", body({{"playerId", "abc"}}), 400, "bad_player"},
      {"player id upper case", "/v1/boards/0/scores",
       body({{"playerId", "ABCDEF0123456789ABCDEF0123456789"}}), 400, "bad_player"},
      {"secret short", "/v1/boards/0/scores", body({{"secret", "00ff"}}), 400, "bad_field"},
      {"secret missing", "/v1/boards/0/scores", body({{"secret", nullptr}}), 400, "bad_field"},
      {"board 100", "/v1/boards/100/scores", body({}), 400, "bad_board"},
      {"board negative", "/v1/boards/-1/scores", body({}), 400, "bad_board"},
      {"board text", "/v1/boards/one/scores", body({}), 400, "bad_board"},
      {"board leading zero", "/v1/boards/01/scores", body({}), 400, "bad_board"},
      {"unknown path", "/v1/boards/0/score", body({}), 404, "not_found"},
  };
  for (const Case& c : cases) {
    Reply r = PostRaw(c.path, c.body);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
    // An answer without an error object gives null here, which fails the comparison and lets the
    // loop go on to the next case.
    EXPECT_EQ(r.body["error"]["code"], c.code) << c.what;
    EXPECT_TRUE(r.body["error"]["message"].is_string()) << c.what;
  }
  // One check after the loop is enough: nothing removes entries in between, so a write by an
  // earlier case would still show.
  ExpectNothingWritten();
}

// Nothing is submitted here, so a well-formed id gets 404 unknown_player, while the same id with
// one more character is refused as malformed with 400.
TEST_P(Refusals, BadReadsGetTheirCodes) {
  Start();
  std::string id = MakePlayer(1).id;
  // The cursors fail in different ways: "zz" has no digits, "1." has nothing after the dot, "-1.5"
  // has a sign and the last has twelve digits before the dot. The path also serves as the label in
  // failure messages.
  struct Case {
    std::string path;
    int status;
    const char* code;
  } cases[] = {
      {"/v1/boards/0/top?limit=0", 400, "bad_limit"},
      {"/v1/boards/0/top?limit=101", 400, "bad_limit"},
      {"/v1/boards/0/top?limit=ten", 400, "bad_limit"},
      {"/v1/boards/0/top?cursor=zz", 400, "bad_cursor"},
      {"/v1/boards/0/top?cursor=1.", 400, "bad_cursor"},
      {"/v1/boards/0/top?cursor=-1.5", 400, "bad_cursor"},
      {"/v1/boards/0/top?cursor=999999999999.1", 400, "bad_cursor"},
      {"/v1/boards/x/top", 400, "bad_board"},
      {"/v1/boards/0/around/" + id + "?count=11", 400, "bad_limit"},
      {"/v1/boards/0/around/xyz", 400, "bad_player"},
      {"/v1/boards/0/players/" + id, 404, "unknown_player"},
      {"/v1/boards/0/players/" + id + "0", 400, "bad_player"},
      {"/v1/nothing", 404, "not_found"},
  };
  for (const Case& c : cases) {
    Reply r = Get(c.path);
    EXPECT_EQ(r.status, c.status) << c.path << ": " << r.body;
    EXPECT_EQ(r.body["error"]["code"], c.code) << c.path;
  }
}

// Sends request heads over a raw socket, since they are endless, oversized or cut short in ways an
// HTTP client would not produce. Too much in the headers is answered with 431, too long a request
// line with 414.
TEST_P(Refusals, OversizedHeadsAreRefusedAtTheConnection) {
  Start({"--max-head", "4096", "--max-headers", "16"});
  std::string submit = "POST /v1/boards/0/scores HTTP/1.1\r\nHost: x\r\n";
  struct Case {
    const char* what;
    std::string head;
    int status;
    const char* code;
  } cases[] = {
      {"endless headers",
       [&] {
         // About 1 MB of headers with no blank line to end them, so the server has to answer
         // before the head is complete.
         std::string h = submit;
         for (int i = 0; i < 20000; ++i)
           h += "X-Pad-" + std::to_string(i) + ": " + std::string(40, 'a') + "\r\n";
         return h;
       }(),
       431, "headers_too_large"},
      {"too many small headers",
       [&] {
         // 40 headers of 7 or 8 bytes make a head of about 360 bytes, far below the 4096 allowed,
         // so it is the limit of 16 headers that refuses it.
         std::string h = submit;
         for (int i = 0; i < 40; ++i) h += "X" + std::to_string(i) + ": 1\r\n";
         return h + "\r\n";
       }(),
       431, "headers_too_large"},
      {"one huge header", submit + "X-Big: " + std::string(100000, 'b') + "\r\n\r\n", 431,
       "headers_too_large"},
      {"huge request line",
       "GET /v1/boards/0/top?x=" + std::string(100000, 'c') + " HTTP/1.1\r\n\r\n", 414,
       "uri_too_long"},
  };
  for (const Case& c : cases) {
    RawConnection raw(Server().Port());
    // Checked before the thread exists: a failed ASSERT returns from the test, and destroying a
    // std::thread that was not joined would end the whole test program.
    ASSERT_TRUE(raw.Connected());
    // Reading while sending: the answer comes before the server stops listening.
    std::string response;
    std::thread reader([&] { response = raw.ReadAll(10s); });
    // The result is not checked, because the server may answer and close before it has taken
    // everything.
    raw.Send(c.head);
    reader.join();
    EXPECT_EQ(StatusOf(response), c.status) << c.what << ": " << response.substr(0, 200);
    EXPECT_EQ(CodeOf(response), c.code) << c.what;
  }
  ExpectNothingWritten();
  // The server still serves well-formed requests.
  EXPECT_EQ(Submit(MakePlayer(2), "After", 5).status, 200);
}

// Two ways of being slow. A byte every 100 ms keeps within the 300 ms read timeout, so the 600 ms
// limit on the whole request has to end it; the half body is followed by plain silence.
TEST_P(Refusals, SlowClientsAreCutOffAtTheDeadline) {
  Start({"--request-timeout-ms", "600", "--read-timeout-ms", "300"});
  Player p = MakePlayer(1);
  // The body is a valid submit, so if it were accepted despite the delay, ExpectNothingWritten
  // would find the entry.
  std::string body =
      json{{"playerId", p.id}, {"secret", p.secret}, {"name", "Slow"}, {"score", 9}}.dump();
  std::string head =
      "POST /v1/boards/0/scores HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
      "Content-Length: " +
      std::to_string(body.size()) + "\r\n\r\n";
  {
    // Headers that trickle in, a byte every 100 ms, past the request's deadline.
    RawConnection raw(Server().Port());
    std::string response;
    std::thread reader([&] { response = raw.ReadAll(5s); });
    // The head is about 100 bytes and would take some ten seconds to send, so the deadline falls
    // within its first bytes. A failed send means the connection is closed; break, unlike a
    // return, still reaches the join.
    for (char c : head) {
      if (!raw.Send(std::string(1, c))) break;
      std::this_thread::sleep_for(100ms);
      if (!response.empty()) break;
    }
    reader.join();
    EXPECT_EQ(StatusOf(response), 408) << response;
    EXPECT_EQ(CodeOf(response), "request_timeout");
  }
  {
    // A whole head, then half a body and silence.
    RawConnection raw(Server().Port());
    // Content-Length announces the full body, so the server is left waiting for the second half.
    ASSERT_TRUE(raw.Send(head + body.substr(0, body.size() / 2)));
    std::string response = raw.ReadAll(5s);
    EXPECT_EQ(StatusOf(response), 408) << response;
  }
  ExpectNothingWritten();
}

INSTANTIATE_TEST_SUITE_P(Stores, Refusals, ::testing::Values("sqlite", "redis"), StoreName);

}  // namespace
}  // namespace rank::test
