// The benchmark's yardstick: the ranking server's HTTP layer with handlers that answer 200 and
// do nothing else. --port N (0 picks one), --port-file FILE, --threads N.
#include <signal.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "GuardedServer.h"

int main(int argc, char** argv) {
  int port = 0;
  int threads = 16;
  std::string portFile;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--port") == 0) port = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--threads") == 0) threads = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--port-file") == 0) portFile = argv[i + 1];
  }
  signal(SIGPIPE, SIG_IGN);
  rank::GuardedServer server(rank::ConnectionLimits{});
  server.new_task_queue = [threads] { return new httplib::ThreadPool(threads > 0 ? threads : 1); };
  server.Get(".*", [](const httplib::Request&, httplib::Response& res) { res.status = 200; });
  server.Post(".*", [](const httplib::Request&, httplib::Response& res) { res.status = 200; });
  port = port == 0 ? server.bind_to_any_port("127.0.0.1")
                   : (server.bind_to_port("127.0.0.1", port) ? port : -1);
  if (port <= 0) return 1;
  if (!portFile.empty()) std::ofstream(portFile) << port << "\n";
  return server.listen_after_bind() ? 0 : 1;
}
