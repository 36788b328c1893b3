// The shipped deployment, run: nginx (Debian's) with a self-signed certificate on loopback, in
// front of two server processes sharing one Redis, configured by server/deploy/render.sh.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "RankFixture.h"

namespace rank::test {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Builds a complete deployment in a temporary folder and sends HTTPS requests through it. SetUp
// goes in order of need: Redis, two servers using its address, a certificate and web root, a site
// configuration rendered with the servers' ports, and then nginx, which is polled until a health
// request gets through. The test then checks forwarding, the shared board, static files and the
// loss of one server. TearDown stops nginx before the members, and with them the servers and
// Redis, are destroyed.
const char* kNginx = "/usr/sbin/nginx";
// The test's client comes from an address of its own, so that the servers' view of it shows
// it came through nginx's X-Forwarded-For.
const char* kClientAddress = "127.0.0.5";

// Waits up to a minute for a helper program and passes on what Wait returns; the caller takes 0 as
// success.
int RunToEnd(const std::vector<std::string>& argv, const fs::path& log) {
  ChildProcess child(argv, log);
  return child.Wait(60s);
}

class Deployment : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping returns from SetUp and the test body is not run, but TearDown still is, with nginx_
    // unset.
    if (access(kNginx, X_OK) != 0) {
      GTEST_SKIP() << "nginx is not installed at " << kNginx
                   << " (tools/setup.sh installs it for this test)";
    }
    const fs::path& dir = dir_.Path();
    redis_ = std::make_unique<RedisProcess>(dir);
    for (int i = 0; i < 2; ++i) {
      fs::path own = dir / ("server" + std::to_string(i));
      fs::create_directories(own);
      servers_.push_back(std::make_unique<ServerProcess>(
          own, std::vector<std::string>{"--redis", redis_->Address(), "--trusted-proxy",
                                        "127.0.0.1", "--player-rate", "0", "--address-rate", "0",
                                        "--read-rate", "0"}));
    }
    // A self-signed certificate for 127.0.0.1, which the client then trusts alone.
    cert_ = dir / "cert.pem";
    fs::path key = dir / "key.pem";
    ASSERT_EQ(
        RunToEnd({"/usr/bin/openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                  "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout",
                  key.string(), "-out", cert_.string()},
                 dir / "openssl.log"),
        0);
    fs::path web = dir / "play";
    fs::create_directories(web);
    // Each temporary stream closes at the end of its statement, so the files are complete before
    // nginx starts. The plain and gzip files differ in content, which lets the test tell which one
    // was served.
    std::ofstream(web / "index.html") << "<!doctype html><title>Miro Run</title>";
    std::ofstream(web / "miro-run.1a2b3c4d.wasm") << "wasm plain";
    std::ofstream(web / "miro-run.1a2b3c4d.wasm.gz") << "wasm gzip";

    // Picked before rendering, because the port is written into the site configuration and Https()
    // connects to it.
    port_ = FreePort();
    std::vector<std::string> render{std::string(MIRO_DEPLOY_DIR) + "/render.sh",
                                    "--listen",
                                    "127.0.0.1:" + std::to_string(port_),
                                    "--server-name",
                                    "localhost",
                                    "--cert",
                                    cert_.string(),
                                    "--key",
                                    key.string(),
                                    "--web-root",
                                    web.string()};
    // One --upstream for each server. Their ports are known only once they have been created,
    // which is why they come before the rendering.
    for (auto& s : servers_) {
      render.insert(render.end(), {"--upstream", "127.0.0.1:" + std::to_string(s->Port())});
    }
    fs::path site = dir / "miro-rank.conf";
    {
      // Waiting for the script makes sure that the site file is complete before nginx reads it
      // through the include below.
      ChildProcess renderer(render, dir / "render.log", site);
      ASSERT_EQ(renderer.Wait(10s), 0) << "render.sh failed";
    }
    // The main configuration an operator's nginx already has; here, one in the test's folder.
    fs::path conf = dir / "nginx.conf";
    // Started as root, nginx would run its workers as an unprivileged user, who may not be able to
    // enter the test's folder, so the user is set to root then. The pid, log and temp paths are
    // moved into the folder because the defaults lie in system directories that an ordinary user
    // cannot write.
    std::ofstream(conf) << (geteuid() == 0 ? "user root;\n" : "") << "worker_processes 1;\n"
                        << "pid " << (dir / "nginx.pid").string() << ";\n"
                        << "error_log " << (dir / "nginx-error.log").string() << ";\n"
                        << "events { worker_connections 256; }\n"
                        << "http {\n  include /etc/nginx/mime.types;\n"
                        << "  access_log " << (dir / "nginx-access.log").string() << ";\n"
                        << "  client_body_temp_path " << (dir / "body").string() << ";\n"
                        << "  proxy_temp_path " << (dir / "proxy").string() << ";\n"
                        << "  fastcgi_temp_path " << (dir / "fastcgi").string() << ";\n"
                        << "  uwsgi_temp_path " << (dir / "uwsgi").string() << ";\n"
                        << "  scgi_temp_path " << (dir / "scgi").string() << ";\n"
                        << "  include " << site.string() << ";\n}\n";
    // "daemon off" keeps the nginx master as this direct child; otherwise it would fork away, and
    // Running, Signal and Wait would act on a process that had already ended.
    nginx_ =
        std::make_unique<ChildProcess>(std::vector<std::string>{kNginx, "-p", dir.string(), "-c",
                                                                conf.string(), "-g", "daemon off;"},
                                       dir / "nginx.out");
    auto until = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < until) {
      // A 200 here has passed through TLS, nginx and one of the servers, so the whole chain is up.
      // While nginx is not yet listening the result is empty and the loop tries again.
      if (auto r = Https()->Get("/v1/health"); r && r->status == 200) return;
      // Ends the wait at once when nginx has exited, for instance over a bad configuration,
      // instead of using up the 20 s.
      ASSERT_TRUE(nginx_->Running()) << "nginx exited: see " << (dir / "nginx-error.log");
      std::this_thread::sleep_for(20ms);
    }
    FAIL() << "nginx does not answer";
  }

  // nginx's own fast stop ends its workers too (a SIGKILL to the master would leave them).
  void TearDown() override {
    // Unset when SetUp skipped or failed before starting nginx.
    if (!nginx_) return;
    nginx_->Signal(SIGTERM);
    // Any exit code passes; a negative result is taken to mean that nginx was still running.
    EXPECT_GE(nginx_->Wait(10s), 0) << "nginx did not stop";
  }

  // A TLS client that trusts only the test's certificate and connects from kClientAddress.
  std::unique_ptr<httplib::SSLClient> Https() {
    auto client = std::make_unique<httplib::SSLClient>("127.0.0.1", port_);
    client->set_ca_cert_path(cert_.c_str());
    client->enable_server_certificate_verification(true);
    client->set_connection_timeout(5, 0);
    client->set_read_timeout(10, 0);
    client->set_socket_options([](socket_t sock) {
      sockaddr_in local{};
      local.sin_family = AF_INET;
      inet_pton(AF_INET, kClientAddress, &local.sin_addr);
      bind(sock, reinterpret_cast<sockaddr*>(&local), sizeof(local));
    });
    return client;
  }

  // Members are destroyed in reverse order: nginx, the servers, Redis and last the folder that
  // holds their files. Keep dir_ first and redis_ before servers_.
  TempDir dir_;
  std::unique_ptr<RedisProcess> redis_;
  std::vector<std::unique_ptr<ServerProcess>> servers_;
  std::unique_ptr<ChildProcess> nginx_;
  fs::path cert_;
  int port_ = 0;
};

TEST_F(Deployment, SubmitReadForwardedAddressAndPagesThroughNginx) {
  auto client = Https();
  // A forged X-Forwarded-For of the client's own is never its address.
  Player p = MakePlayer(1);
  json body{{"playerId", p.id}, {"secret", p.secret}, {"name", "ミロ"}, {"score", 4321}};
  auto submit = client->Post("/v1/boards/0/scores", {{"X-Forwarded-For", "6.6.6.6"}}, body.dump(),
                             "application/json");
  ASSERT_TRUE(submit);
  ASSERT_EQ(submit->status, 200) << submit->body;
  EXPECT_EQ(json::parse(submit->body)["rank"], 1);

  // Reads spread over both servers, which share the board through Redis.
  for (int i = 0; i < 6; ++i) {
    auto top = client->Get("/v1/boards/0/top?limit=5");
    ASSERT_TRUE(top);
    ASSERT_EQ(top->status, 200);
    EXPECT_EQ(json::parse(top->body)["entries"][0]["name"], "ミロ");
  }
  for (auto& server : servers_) {
    std::string log = server->Log();
    // The logged path has no query, so the status follows "top" directly although the request had
    // a limit. Finding the line in both logs shows that nginx spread the reads.
    EXPECT_NE(log.find(std::string(" ") + kClientAddress + " GET /v1/boards/0/top 200 "),
              std::string::npos)
        << "each server served reads, seeing the client's own address:\n"
        << log;
    EXPECT_EQ(log.find("6.6.6.6"), std::string::npos) << log;
  }

  // The board page comes from the servers, the game from nginx.
  auto page = client->Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("<title>Miro Run"), std::string::npos);
  auto game = client->Get("/play/");
  ASSERT_TRUE(game);
  EXPECT_EQ(game->status, 200);
  EXPECT_EQ(game->body, "<!doctype html><title>Miro Run</title>");
  EXPECT_EQ(game->get_header_value("Cache-Control"), "no-cache");
  // The body below is plain text marked as gzip, so the client must hand it over as received and
  // not try to unpack it.
  client->set_decompress(false);
  auto wasm = client->Get("/play/miro-run.1a2b3c4d.wasm", {{"Accept-Encoding", "gzip"}});
  ASSERT_TRUE(wasm);
  // The type must stay that of the wasm file and not become a gzip type, since browsers compile
  // wasm while it streams only under application/wasm.
  EXPECT_EQ(wasm->get_header_value("Content-Type"), "application/wasm");
  EXPECT_EQ(wasm->get_header_value("Content-Encoding"), "gzip");
  EXPECT_EQ(wasm->body, "wasm gzip");
  // 31536000 seconds are 365 days, and immutable spares even the recheck on reload. That suits a
  // file whose name changes with its content, while the index page keeps its name and has to be
  // rechecked.
  EXPECT_EQ(wasm->get_header_value("Cache-Control"), "public, max-age=31536000, immutable");

  // One server stopping leaves the board served.
  EXPECT_EQ(servers_[0]->Stop(), 0) << servers_[0]->Log();
  // Several reads, so that the answer does not hang on nginx happening to pick the remaining
  // server once.
  for (int i = 0; i < 4; ++i) {
    auto top = client->Get("/v1/boards/0/top?limit=1");
    ASSERT_TRUE(top);
    EXPECT_EQ(top->status, 200);
  }
}

}  // namespace
}  // namespace rank::test
