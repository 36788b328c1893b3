/*
 * Serves each httplib connection through its own loop and stream, so that limits apply while bytes
 * are on their way to httplib. For each request the loop waits for a first byte, resets the
 * stream's counters and deadline, and calls process_request, which reads through
 * GuardedStream::read. When a limit is passed, the stream writes the refusal to the socket itself
 * and remembers it; later reads fail, later writes are swallowed, and the loop logs it, drains the
 * socket and closes. The start time and refused flag are thread-local, which works because one
 * thread serves a connection from start to end.
 */
#include "GuardedServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

namespace rank {
namespace {

using Clock = std::chrono::steady_clock;

thread_local Clock::time_point requestStart = Clock::now();
thread_local bool requestRefused = false;

// A negative timeout would make poll wait forever, so a deadline already passed, say by 5 ms,
// becomes 0 and poll returns at once.
int PollMillis(std::chrono::milliseconds ms) {
  return static_cast<int>(std::clamp<long long>(ms.count(), 0, 1'000'000));
}

std::string ReasonPhrase(int status) {
  switch (status) {
    case 408:
      return "Request Timeout";
    case 414:
      return "URI Too Long";
    case 431:
      return "Request Header Fields Too Large";
    default:
      return "Bad Request";
  }
}

void AddressOf(socket_t sock, bool peer, std::string& ip, int& port) {
  sockaddr_storage addr{};
  socklen_t len = sizeof(addr);
  int rc = peer ? getpeername(sock, reinterpret_cast<sockaddr*>(&addr), &len)
                : getsockname(sock, reinterpret_cast<sockaddr*>(&addr), &len);
  if (rc != 0) return;
  std::array<char, INET6_ADDRSTRLEN> text{};
  if (addr.ss_family == AF_INET) {
    auto* in = reinterpret_cast<sockaddr_in*>(&addr);
    inet_ntop(AF_INET, &in->sin_addr, text.data(), text.size());
    port = ntohs(in->sin_port);
  } else if (addr.ss_family == AF_INET6) {
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&addr);
    inet_ntop(AF_INET6, &in6->sin6_addr, text.data(), text.size());
    port = ntohs(in6->sin6_port);
  }
  ip = text.data();
}

// The connection's socket as httplib sees it: buffered reads that watch the request head and
// the request's deadline, and writes with a timeout.
class GuardedStream final : public httplib::Stream {
 public:
  GuardedStream(socket_t sock, const ConnectionLimits& limits) : sock_(sock), limits_(limits) {}

  // Starts the counts and the deadline afresh but leaves begin_ and end_ alone, since the buffer
  // may already hold this request's first bytes, read along with the previous one. refusal_ isn't
  // cleared either: a refused connection serves no further request.
  void BeginRequest() {
    inHead_ = true;
    headBytes_ = 0;
    lines_ = 0;
    lineLength_ = 0;
    requestRefused = false;
    deadline_ = Clock::now() + limits_.requestTimeout;
    requestStart = Clock::now();
  }

  bool HasBuffered() const { return begin_ < end_; }
  const std::optional<EarlyRefusal>& Refusal() const { return refusal_; }

  bool is_readable() const override {
    if (HasBuffered()) return true;
    pollfd p{sock_, POLLIN, 0};
    return poll(&p, 1, PollMillis(limits_.readTimeout)) > 0;
  }

  bool is_writable() const override {
    pollfd p{sock_, POLLOUT, 0};
    return poll(&p, 1, PollMillis(limits_.writeTimeout)) > 0;
  }

  ssize_t read(char* ptr, size_t size) override {
    if (refusal_) return -1;
    if (size == 0) return 0;
    if (!HasBuffered()) {
      ssize_t filled = Fill();
      if (filled <= 0) return filled;
    }
    size_t n = std::min(size, end_ - begin_);
    // Bytes are checked before they are handed over. When the empty line ends the head, n is cut
    // to just past it, so body bytes are not counted as head; they stay buffered for the next
    // read.
    if (inHead_) {
      for (size_t i = 0; i < n; ++i) {
        if (!TrackHeadByte(buffer_[begin_ + i])) return -1;
        if (!inHead_) {
          n = i + 1;
          break;
        }
      }
    }
    std::copy_n(buffer_.data() + begin_, n, ptr);
    begin_ += n;
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* ptr, size_t size) override {
    // After our own refusal httplib may still try to answer; that answer is dropped.
    if (refusal_) return static_cast<ssize_t>(size);
    if (!is_writable()) return -1;
    // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a SIGPIPE
    // that would end the process. The count returned may be less than size.
    return send(sock_, ptr, size, MSG_NOSIGNAL);
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    AddressOf(sock_, true, ip, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    AddressOf(sock_, false, ip, port);
  }
  socket_t socket() const override { return sock_; }

 private:
  ssize_t Fill() {
    begin_ = end_ = 0;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
    // Both limits bound one wait: with the defaults, 8 s into a request 2 s of its 10 s are left,
    // less than readTimeout's 5 s, so poll waits 2 s. A client sending a byte at a time can't
    // stretch the total.
    auto wait = std::min(left, limits_.readTimeout);
    pollfd p{sock_, POLLIN, 0};
    int ready = wait.count() > 0 ? poll(&p, 1, PollMillis(wait)) : 0;
    if (ready <= 0) {
      Refuse(408, "request_timeout", "The request did not arrive in time.");
      return -1;
    }
    ssize_t n;
    do {
      n = recv(sock_, buffer_.data(), buffer_.size(), 0);
    } while (n < 0 && errno == EINTR);
    if (n > 0) end_ = static_cast<size_t>(n);
    return n;
  }

  // Counts the head's bytes and lines; false once a limit is passed (the refusal is sent).
  bool TrackHeadByte(char c) {
    ++headBytes_;
    if (headBytes_ > limits_.maxHeadBytes) {
      if (lines_ == 0) {
        Refuse(414, "uri_too_long", "The request line is too long.");
      } else {
        Refuse(431, "headers_too_large", "The request headers are too large.");
      }
      return false;
    }
    if (c == '\n') {
      // A carriage return isn't counted, so a line of just CR and LF has length 0. It ends the
      // head only after some earlier line.
      bool emptyLine = lineLength_ == 0;
      lineLength_ = 0;
      if (emptyLine && lines_ > 0) {
        inHead_ = false;
        return true;
      }
      ++lines_;
      // The request line is counted too, hence the 1: with 64 headers allowed, 65 lines pass and
      // the 66th is refused. The closing empty line has returned above and isn't counted.
      if (lines_ > limits_.maxHeaderCount + 1) {
        Refuse(431, "headers_too_large", "The request has too many headers.");
        return false;
      }
    } else if (c != '\r') {
      ++lineLength_;
    }
    return true;
  }

  // Writes straight to the socket, looping over partial sends, and gives up quietly if the client
  // takes no more. Setting refusal_ afterwards is what makes read fail and write discard from then
  // on.
  void Refuse(int status, const std::string& code, const std::string& message) {
    std::string body = nlohmann::json{{"error", {{"code", code}, {"message", message}}}}.dump();
    std::string response =
        "HTTP/1.1 " + std::to_string(status) + " " + ReasonPhrase(status) +
        "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\nConnection: close\r\n\r\n" + body;
    size_t sent = 0;
    while (sent < response.size() && is_writable()) {
      ssize_t n = send(sock_, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<size_t>(n);
    }
    EarlyRefusal refusal{status, code, "", GuardedServer::RequestMillis()};
    int port = 0;
    get_remote_ip_and_port(refusal.remoteAddr, port);
    refusal_ = std::move(refusal);
    requestRefused = true;
  }

  socket_t sock_;
  const ConnectionLimits& limits_;
  std::array<char, 4096> buffer_{};
  size_t begin_ = 0;
  size_t end_ = 0;
  bool inHead_ = true;
  size_t headBytes_ = 0;
  size_t lines_ = 0;
  size_t lineLength_ = 0;
  Clock::time_point deadline_ = Clock::now();
  std::optional<EarlyRefusal> refusal_;
};

// After a refusal the client may still be sending; reading a bounded amount before closing
// lets it see the answer instead of a reset.
void DrainBeforeClose(socket_t sock) {
  // Closing only the sending side marks the end of the answer for the client while its bytes can
  // still be read. Draining stops at 4 MiB, after one second, or when the client closes.
  shutdown(sock, SHUT_WR);
  auto until = Clock::now() + std::chrono::seconds(1);
  std::array<char, 16384> scratch{};
  size_t drained = 0;
  while (drained < (4u << 20) && Clock::now() < until) {
    pollfd p{sock, POLLIN, 0};
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    if (poll(&p, 1, PollMillis(left)) <= 0) break;
    ssize_t n = recv(sock, scratch.data(), scratch.size(), 0);
    if (n <= 0) break;
    drained += static_cast<size_t>(n);
  }
}

}  // namespace

GuardedServer::GuardedServer(ConnectionLimits limits) : limits_(limits) {
  set_keep_alive_max_count(limits_.keepAliveMaxCount);
  // httplib takes whole seconds: 5000 ms gives 5, and 400 ms would give 0, so it is raised to 1.
  set_keep_alive_timeout(std::max<time_t>(1, limits_.keepAliveTimeout.count() / 1000));
}

// Set it before the server starts: connection threads read it without a lock.
void GuardedServer::SetEarlyRefusalLogger(std::function<void(const EarlyRefusal&)> logger) {
  earlyRefusalLogger_ = std::move(logger);
}

double GuardedServer::RequestMillis() {
  return std::chrono::duration<double, std::milli>(Clock::now() - requestStart).count();
}

bool GuardedServer::RequestRefused() {
  return requestRefused;
}

// Waits for the next request's first byte; false on a quiet connection or when the server stops.
bool GuardedServer::WaitForRequest(socket_t sock, std::chrono::milliseconds timeout) const {
  auto until = Clock::now() + timeout;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    if (left.count() <= 0) return false;
    pollfd p{sock, POLLIN, 0};
    // Waits in slices of at most 100 ms so that a stop is noticed soon, not after the whole
    // timeout.
    int ready = poll(&p, 1, PollMillis(std::min(left, std::chrono::milliseconds(100))));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
    if (svr_sock_ == INVALID_SOCKET) return false;
  }
}

bool GuardedServer::process_and_close_socket(socket_t sock) {
  int one = 1;
  setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
  GuardedStream stream(sock, limits_);
  bool refused = false;
  for (size_t served = 0; served < limits_.keepAliveMaxCount; ++served) {
    // A connection accepted just before a stop still gets its request answered.
    bool stopping = svr_sock_ == INVALID_SOCKET;
    // Bytes left over from the last read are the start of a pipelined request; polling the socket
    // for them could wait in vain.
    if (!stream.HasBuffered()) {
      if (stopping && served > 0) break;
      auto wait = served == 0 ? limits_.readTimeout : limits_.keepAliveTimeout;
      if (!WaitForRequest(sock, wait)) break;
    }
    stream.BeginRequest();
    // Tells httplib to announce the close in this answer when the count is used up or the server
    // is stopping.
    bool lastOne = served + 1 == limits_.keepAliveMaxCount || svr_sock_ == INVALID_SOCKET;
    bool connectionClosed = false;
    bool ok = process_request(stream, lastOne, connectionClosed, nullptr);
    if (stream.Refusal()) {
      refused = true;
      if (earlyRefusalLogger_) earlyRefusalLogger_(*stream.Refusal());
      break;
    }
    if (!ok || lastOne || connectionClosed) break;
  }
  if (refused) DrainBeforeClose(sock);
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  return true;
}

}  // namespace rank
