#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "ForwardedFor.h"
#include "Http.h"

namespace rank {

// What a client may send and hold before it is refused or cut off.
struct ConnectionLimits {
  std::size_t maxHeadBytes = 8192;  // request line and headers together
  std::size_t maxHeaderCount = 64;
  std::size_t maxBodyBytes = 131072;                // chunked or not: a submit and its replay
  std::chrono::milliseconds headTimeout{5000};      // request line and headers, from the first byte
  std::chrono::milliseconds requestTimeout{10000};  // head and body of one request, in total
  std::chrono::milliseconds readTimeout{5000};  // longest silence in a request, or before the first
  std::chrono::milliseconds writeTimeout{5000};
  std::chrono::milliseconds keepAliveTimeout{5000};  // idle time between requests
  std::size_t keepAliveMaxCount = 1000;              // requests on one connection
  std::size_t maxConnections = 20000;                // open at once, in all
  std::size_t maxConnectionsPerAddress = 256;        // from one address (trusted proxies excepted)
  std::size_t maxQueued = 2048;                      // requests waiting for a worker; past it, 503
};

// An event-driven HTTP/1.1 server (Boost.Beast on Asio): a few I/O threads serve every
// connection, idle or slow ones costing a little memory and no thread; whole requests go to a
// pool of workers, whose handlers may block (on the store) or hand their reply on and return
// (a submit waiting for its group's commit holds no worker). Every framing error, limit or
// deadline is answered by this layer in the API's JSON error shape, and the connection is closed
// after it. One log line per request, every field escaped.
class HttpServer final {
 public:
  // The request and the response live until `reply` is sent (or dropped).
  using Handler = std::function<void(const HttpRequest&, HttpResponse&, HttpReply reply)>;

  HttpServer(ConnectionLimits limits, ProxyTrust trust, int workers);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Runs on a worker, for every request the quick handler did not answer.
  void SetHandler(Handler handler);
  // Runs on the I/O thread and must not block; returns whether it answered (the health check,
  // which must answer while every worker is busy, and answers kept in memory).
  void SetQuickHandler(std::function<bool(const HttpRequest&, HttpResponse&)> handler);

  // Binds and listens; returns the port (a free one for 0). Throws std::runtime_error.
  int Listen(const std::string& host, int port);
  // Serves until Stop, then until the requests in flight are answered.
  void Run();
  // Stops accepting; idle connections close, requests in flight finish. Safe from any thread.
  void Stop();

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace rank
