#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace testing_support {

/// A hostile server on a free loopback port: it takes each connection's request and answers a
/// byte at a time, one every few milliseconds, and never finishes (a status line, then a header
/// that never ends). A read timeout that starts again at each byte never fires on it.
class DripServer {
 public:
  explicit DripServer(int everyMs = 100);
  ~DripServer();
  DripServer(const DripServer&) = delete;
  DripServer& operator=(const DripServer&) = delete;

  int Port() const { return port; }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port); }
  /// Connections taken so far.
  int Connections() const { return connections; }

 private:
  void serve();

  int listener = -1;
  int port = 0;
  int everyMs;
  std::atomic<bool> stopping{false};
  std::atomic<int> connections{0};
  std::thread thread;
};

}  // namespace testing_support
