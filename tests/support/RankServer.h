#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace testing_support {

/// The real ranking server (miro-rank-server) on a free loopback port, with its board in a file
/// of the test's folder; stopped with SIGTERM when dropped. It ranks scores as sent unless told
/// a content folder to verify runs against (then every submit's replay is re-played).
class RankServer {
 public:
  explicit RankServer(const std::filesystem::path& dir,
                      const std::optional<std::filesystem::path>& verifyAgainst = std::nullopt);
  ~RankServer();
  RankServer(const RankServer&) = delete;
  RankServer& operator=(const RankServer&) = delete;

  bool Started() const { return port != 0; }
  int Port() const { return port; }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port); }

 private:
  pid_t pid = -1;
  int port = 0;
};

/// A loopback port on which nothing listens (bound for a moment, then closed).
int DeadPort();

}  // namespace testing_support
