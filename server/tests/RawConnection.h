#pragma once

#include <chrono>
#include <string>

namespace rank::test {

// A raw connection to 127.0.0.1, for what no well-behaved client would send.
class RawConnection {
 public:
  // `source` picks the local address (any of 127.0.0.0/8), so that a test can be many clients.
  explicit RawConnection(int port, const char* source = nullptr);
  ~RawConnection();
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool Connected() const { return connected_; }
  // Sends until done; false when the server stopped reading or closed first.
  bool Send(const std::string& data);
  // Everything until the server closes, or until `timeout`.
  std::string ReadAll(std::chrono::milliseconds timeout);
  // Whether the server closed the connection within `timeout` (reading and dropping any bytes).
  bool ClosedWithin(std::chrono::milliseconds timeout);

 private:
  int fd_ = -1;
  bool connected_ = false;
};

// The status of a raw HTTP response (0 when there is none) and its JSON error code.
int StatusOf(const std::string& response);
// How many responses a raw read holds.
int ResponseCount(const std::string& response);
// Lets this process hold as many connections as it may (the soft descriptor limit raised to the
// hard one); returns the limit.
long RaiseDescriptorLimit();
std::string CodeOf(const std::string& response);

}  // namespace rank::test
