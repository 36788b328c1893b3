#pragma once

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

namespace rank {

// What a client may send before its request is refused, and how long it may take.
struct ConnectionLimits {
  std::size_t maxHeadBytes = 8192;  // request line and headers together
  std::size_t maxHeaderCount = 64;
  std::chrono::milliseconds requestTimeout{10000};  // head and body of one request, in total
  std::chrono::milliseconds readTimeout{5000};      // one wait for bytes
  std::chrono::milliseconds writeTimeout{5000};
  std::chrono::milliseconds keepAliveTimeout{5000};
  std::size_t keepAliveMaxCount = 100;
};

// A refusal the connection layer answers itself, before the request reaches a handler.
struct EarlyRefusal {
  int status = 0;
  std::string code;
  std::string remoteAddr;
  double millis = 0;
};

// An httplib server whose connections are served by our own keep-alive loop and stream, so that
// the request head is capped in size and line count, and a request that trickles in slower than
// its deadline is answered 408 and closed. Everything else (parsing, routing, bodies) is httplib's.
class GuardedServer final : public httplib::Server {
 public:
  explicit GuardedServer(ConnectionLimits limits);

  // Called for every refusal of the connection layer (431, 414, 408), for the request log.
  void SetEarlyRefusalLogger(std::function<void(const EarlyRefusal&)> logger);

  // Milliseconds since the current request's first byte, on the thread serving it.
  static double RequestMillis();

  // True when the connection layer refused the current request (httplib's own answer is dropped).
  static bool RequestRefused();

 private:
  bool process_and_close_socket(socket_t sock) override;
  bool WaitForRequest(socket_t sock, std::chrono::milliseconds timeout) const;

  ConnectionLimits limits_;
  std::function<void(const EarlyRefusal&)> earlyRefusalLogger_;
};

}  // namespace rank
