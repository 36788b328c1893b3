/*
 * Accepts loopback connections on a background thread and serves them one at a time, sending a
 * single byte per interval until the client leaves or the destructor sets the stop flag.
 */
#include "support/DripServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string_view>

namespace testing_support {

DripServer::DripServer(int every) : everyMs(every) {
  listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  listen(listener, 8);
  socklen_t length = sizeof addr;
  // Binding to port 0 lets the system pick a free port, which is read back here before the thread
  // starts.
  getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &length);
  port = ntohs(addr.sin_port);
  thread = std::thread([this] { serve(); });
}

DripServer::~DripServer() {
  stopping = true;
  thread.join();
  close(listener);
}

void DripServer::serve() {
  constexpr std::string_view head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nX-Slow: ";
  while (!stopping) {
    pollfd waiting{listener, POLLIN, 0};
    // The 20 ms limit lets the loop notice the stop flag while no client comes.
    if (poll(&waiting, 1, 20) <= 0) continue;
    const int connection = accept(listener, nullptr, nullptr);
    if (connection < 0) continue;
    ++connections;
    // Whatever the request is, the answer starts and never ends; until the client goes.
    for (size_t sent = 0; !stopping; ++sent) {
      char buffer[4096];
      while (recv(connection, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
      }
      const char byte = sent < head.size() ? head[sent] : 'a';
      // MSG_NOSIGNAL turns a vanished client into an error return instead of a SIGPIPE that would
      // end the test program.
      if (send(connection, &byte, 1, MSG_NOSIGNAL) != 1) break;
      pollfd gone{connection, POLLRDHUP, 0};
      // This wait is both the pause between bytes and the watch for a client hanging up.
      if (poll(&gone, 1, everyMs) > 0 && (gone.revents & (POLLRDHUP | POLLHUP | POLLERR))) break;
    }
    close(connection);
  }
}

}  // namespace testing_support
