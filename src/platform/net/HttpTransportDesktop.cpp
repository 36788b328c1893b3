#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

#include "platform/net/HttpRankingStore.h"

namespace miro {
namespace {

/// cpp-httplib 0.11 sends with no MSG_NOSIGNAL on Linux, so a write to a connection the server
/// has already closed (a kept-alive one it timed out, a refused body) would end the whole game
/// with SIGPIPE. The write fails with EPIPE instead, which the request reports as a failure.
/// Left alone when the program has a handler of its own.
void IgnoreBrokenPipes() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction old {};
    if (sigaction(SIGPIPE, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) {
      std::signal(SIGPIPE, SIG_IGN);
    }
  });
}

}  // namespace

struct HttpTransport::Impl {
  ServerAddress address;
  Timeouts timeouts;
  std::mutex httpMutex;  // guards http and cancelled: Cancel and the deadline stop it elsewhere
  std::unique_ptr<httplib::Client> http;  // kept alive between requests, made anew after none
  bool cancelled = false;

  /// The connection to use, or nullptr once cancelled. Under httpMutex.
  httplib::Client* client() {
    if (cancelled) return nullptr;
    if (!http) {
      http = std::make_unique<httplib::Client>(address.scheme + "://" + address.host + ":" +
                                               std::to_string(address.port));
      http->set_connection_timeout(std::chrono::milliseconds(timeouts.connectMs));
      http->set_read_timeout(std::chrono::milliseconds(timeouts.readMs));
      http->set_write_timeout(std::chrono::milliseconds(timeouts.writeMs));
      http->set_keep_alive(true);
      http->set_follow_location(false);
#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
      http->enable_server_certificate_verification(true);
#endif
    }
    return http.get();
  }
};

HttpTransport::HttpTransport(const ServerAddress& address, Timeouts timeouts)
    : impl(std::make_unique<Impl>()) {
  IgnoreBrokenPipes();
  impl->address = address;
  impl->timeouts = timeouts;
}

HttpTransport::~HttpTransport() = default;

HttpAnswer HttpTransport::Send(const std::string& method, const std::string& path,
                               const std::string& body, size_t maxBytes) {
  httplib::Request req;
  req.method = method;
  req.path = path;
  req.set_header("Accept", "application/json");
  if (!body.empty()) {
    req.set_header("Content-Type", "application/json");
    req.body = body;
  }
  HttpAnswer answer;
  req.content_receiver = [&](const char* data, size_t length, uint64_t, uint64_t) {
    if (answer.body.size() + length > maxBytes) {
      answer.tooLarge = true;
      return false;
    }
    answer.body.append(data, length);
    return true;
  };
  httplib::Client* http = nullptr;
  {
    std::lock_guard lock(impl->httpMutex);
    http = impl->client();
  }
  if (!http) {
    answer.why = "the ranking board is closing: no request is made";
    return answer;
  }
  // The whole request's deadline: a watchdog shuts the connection when it passes.
  std::mutex doneMutex;
  std::condition_variable doneSignal;
  bool done = false;
  bool late = false;
  std::thread watchdog([&] {
    std::unique_lock lock(doneMutex);
    if (doneSignal.wait_for(lock, std::chrono::milliseconds(impl->timeouts.requestMs),
                            [&] { return done; }))
      return;
    late = true;
    lock.unlock();
    std::lock_guard stop(impl->httpMutex);
    http->stop();
  });
  httplib::Response res;
  httplib::Error error = httplib::Error::Success;
  const bool ok = http->send(req, res, error);
  {
    std::lock_guard lock(doneMutex);
    done = true;
  }
  doneSignal.notify_one();
  watchdog.join();
  if (answer.tooLarge) return answer;
  if (!ok || late) {
    {
      std::lock_guard lock(impl->httpMutex);
      impl->http.reset();  // a fresh connection next time
    }
    answer.why = late ? "no whole answer within " + std::to_string(impl->timeouts.requestMs) + " ms"
                      : httplib::to_string(error);
    return answer;
  }
  answer.answered = true;
  answer.status = res.status;
  answer.retryAfter = res.get_header_value("Retry-After");
  return answer;
}

void HttpTransport::Forget() {}

void HttpTransport::Cancel() {
  std::lock_guard lock(impl->httpMutex);
  impl->cancelled = true;
  if (impl->http) impl->http->stop();
}

}  // namespace miro
