// The web build served at /play/ by the real server, from a folder made here.
#include <filesystem>
#include <fstream>

#include "RankFixture.h"
#include "RawConnection.h"

namespace rank::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Creates the parent folders first, because ofstream makes none itself. Binary mode keeps the
// bytes exactly as given, so bodies and lengths can be compared, and the temporary stream closes
// at the end of the statement, leaving the file complete for whatever reads it next.
void WriteFile(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// Keeps the served folder one level below the fixture's own, so that secret.txt lies beside it and
// is reachable only by leaving it. The server is not started here: each test calls Start with its
// own flags once the files exist.
class WebFiles : public RankTest {
 protected:
  void SetUp() override {
    dist_ = dir_.Path() / "dist";
    WriteFile(dist_ / "index.html", "<!doctype html><title>Miro Run</title>");
    // The three variants hold different text, so a response body shows which one the server
    // picked.
    WriteFile(dist_ / "miro-run.1a2b3c4d.wasm", "wasm plain");
    WriteFile(dist_ / "miro-run.1a2b3c4d.wasm.br", "wasm brotli");
    WriteFile(dist_ / "miro-run.1a2b3c4d.wasm.gz", "wasm gzip");
    WriteFile(dist_ / "miro-run.js", "js");
    WriteFile(dist_ / "assets" / "level.data", "data");
    WriteFile(dir_.Path() / "secret.txt", "secret");
    fs::create_symlink(dir_.Path() / "secret.txt", dist_ / "out.txt");
  }

  // Decompression is off because the .br and .gz files hold plain text, not compressed data; the
  // body must arrive as sent. An empty acceptEncoding adds no header.
  httplib::Result Fetch(const std::string& path, const std::string& acceptEncoding = "") {
    httplib::Headers headers;
    if (!acceptEncoding.empty()) headers.emplace("Accept-Encoding", acceptEncoding);
    auto client = Server().Client();
    client->set_decompress(false);
    return client->Get(path.c_str(), headers);
  }

  fs::path dist_;
};

TEST_P(WebFiles, ServesTheBuildWithItsTypesEncodingsAndCaching) {
  Start({"--web", dist_.string()});
  // One request and what it must give. For a status other than 200 only the status is compared, so
  // those rows leave the rest empty.
  struct Case {
    std::string path;
    std::string acceptEncoding;
    int status;
    std::string body, type, encoding, cache;
  } cases[] = {
      {"/play/", "", 200, "<!doctype html><title>Miro Run</title>", "text/html; charset=utf-8", "",
       "no-cache"},
      {"/play/index.html", "gzip, br", 200, "<!doctype html><title>Miro Run</title>",
       "text/html; charset=utf-8", "", "no-cache"},
      {"/play/miro-run.1a2b3c4d.wasm", "gzip, deflate, br", 200, "wasm brotli", "application/wasm",
       "br", "public, max-age=31536000, immutable"},
      {"/play/miro-run.1a2b3c4d.wasm", "gzip", 200, "wasm gzip", "application/wasm", "gzip",
       "public, max-age=31536000, immutable"},
      {"/play/miro-run.1a2b3c4d.wasm", "br;q=0, gzip", 200, "wasm gzip", "application/wasm", "gzip",
       "public, max-age=31536000, immutable"},
      {"/play/miro-run.1a2b3c4d.wasm", "", 200, "wasm plain", "application/wasm", "",
       "public, max-age=31536000, immutable"},
      {"/play/miro-run.js", "", 200, "js", "text/javascript; charset=utf-8", "", "no-cache"},
      {"/play/assets/level.data", "", 200, "data", "application/octet-stream", "", "no-cache"},
      {"/play/missing.js", "", 404, "", "", "", ""},
      {"/play/out.txt", "", 404, "", "", "", ""},  // a link that leads out of the folder
      {"/play/assets", "", 404, "", "", "", ""},   // a folder is no file
  };
  for (const Case& c : cases) {
    auto r = Fetch(c.path, c.acceptEncoding);
    ASSERT_TRUE(r) << c.path;
    EXPECT_EQ(r->status, c.status) << c.path << " " << c.acceptEncoding;
    if (c.status != 200) continue;
    EXPECT_EQ(r->body, c.body) << c.path << " " << c.acceptEncoding;
    EXPECT_EQ(r->get_header_value("Content-Type"), c.type) << c.path;
    EXPECT_EQ(r->get_header_value("Content-Encoding"), c.encoding) << c.path;
    EXPECT_EQ(r->get_header_value("Cache-Control"), c.cache) << c.path;
    // Expected even for files with no compressed variant, such as miro-run.js. It tells caches to
    // keep answers to different Accept-Encoding values apart.
    EXPECT_EQ(r->get_header_value("Vary"), "Accept-Encoding") << c.path;
    EXPECT_FALSE(r->has_header("Cross-Origin-Opener-Policy")) << "isolation is asked for";
  }
  // The slash matters to the page: relative links in it resolve below /play/ only when its address
  // ends in one.
  auto moved = Fetch("/play");
  EXPECT_EQ(moved->status, 301);
  EXPECT_EQ(moved->get_header_value("Location"), "/play/");
  // Revalidating an unchanged page costs no body.
  std::string etag = Fetch("/play/")->get_header_value("ETag");
  auto again = Server().Client()->Get("/play/", {{"If-None-Match", etag}});
  EXPECT_EQ(again->status, 304);
  EXPECT_EQ(again->body, "");
  // The board page links to the game.
  EXPECT_NE(Fetch("/")->body.find(R"(<a id="play" href="/play/">)"), std::string::npos);
}

// Requests are written to the socket by hand so that no client library tidies or re-encodes the
// path first. The escapes stand for a dot (%2e), a slash (%2F), a backslash (%5c) and a zero byte
// (%00). Even /play/./index.html, which stays inside the folder, must give 404.
TEST_P(WebFiles, NoPathLeavesTheFolder) {
  Start({"--web", dist_.string()});
  for (const char* path :
       {"/play/../secret.txt", "/play/%2e%2e/secret.txt", "/play/assets/../../secret.txt",
        "/play/%2E%2E%2Fsecret.txt", "/play/..%5csecret.txt", "/play//etc/passwd",
        "/play/%00index.html", "/play/./index.html"}) {
    RawConnection raw(Server().Port());
    ASSERT_TRUE(
        raw.Send(std::string("GET ") + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
    std::string response = raw.ReadAll(3s);
    EXPECT_EQ(StatusOf(response), 404) << path << ": " << response.substr(0, 200);
    // Several of the paths contain this word themselves, so the check also fails if the error
    // response repeats the requested path.
    EXPECT_EQ(response.find("secret"), std::string::npos) << path;
  }
}

// A HEAD answer carries the headers a GET would, without the body: the length is 2, for the file's
// "js". Browsers need both Cross-Origin headers before they treat a page as cross-origin isolated,
// which shared memory between threads depends on.
TEST_P(WebFiles, IsolationHeadersAndHeadRequestsWhenAskedFor) {
  Start({"--web", dist_.string(), "--web-isolation", "yes"});
  auto r = Server().Client()->Head("/play/miro-run.js");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, "");
  EXPECT_EQ(r->get_header_value("Content-Length"), "2");
  EXPECT_EQ(r->get_header_value("Cross-Origin-Opener-Policy"), "same-origin");
  EXPECT_EQ(r->get_header_value("Cross-Origin-Embedder-Policy"), "require-corp");
}

// The link stays in the page but carries the hidden attribute; with a folder given, the same tag
// ends right after href.
TEST_P(WebFiles, WithoutAFolderThereIsNoGameAndNoLink) {
  Start();
  EXPECT_EQ(Get("/play/").status, 404);
  auto page = Server().Client()->Get("/");
  EXPECT_NE(page->body.find(R"(<a id="play" href="/play/" hidden>)"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Stores, WebFiles, ::testing::Values("sqlite"), StoreName);

}  // namespace
}  // namespace rank::test
