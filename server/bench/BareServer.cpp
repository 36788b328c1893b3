// The benchmark's yardstick: the ranking server's HTTP layer (the same limits, I/O threads and
// workers) with a handler that answers 200 and does nothing else. --port N (0 picks one),
// --port-file FILE, --threads N.
#include <signal.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "HttpServer.h"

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
  rank::HttpServer server(rank::ConnectionLimits{}, rank::ProxyTrust{}, threads > 0 ? threads : 1);
  server.SetHandler(
      [](const rank::HttpRequest&, rank::HttpResponse& res, const rank::HttpReply& reply) {
        res.status = 200;
        res.SetContent("{}", "application/json; charset=utf-8");
        reply.Send();
      });
  try {
    port = server.Listen("127.0.0.1", port);
  } catch (const std::exception&) {
    return 1;
  }
  if (!portFile.empty()) std::ofstream(portFile) << port << "\n";
  server.Run();
  return 0;
}
