/*
 * Starts the ranking server as a child process, learns its port from a file the child writes, and
 * ends the child on destruction. A failed start doesn't throw: the port stays 0, which Started()
 * reports.
 */
#include "support/RankServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

extern char** environ;

namespace testing_support {

RankServer::RankServer(const std::filesystem::path& dir,
                       const std::optional<std::filesystem::path>& verifyAgainst) {
  std::filesystem::create_directories(dir);
  const std::string portFile = (dir / "port.txt").string();
  const std::string db = (dir / "rank.db").string();
  const std::string log = (dir / "server.log").string();
  std::vector<std::string> args = {MIRO_RANK_SERVER_BINARY, "--db",  db, "--port", "0",
                                   "--port-file",           portFile};
  if (verifyAgainst) {
    args.insert(args.end(), {"--content", verifyAgainst->string(), "--verifiers", "1"});
  } else {
    args.insert(args.end(), {"--verify", "no"});
  }
  std::vector<char*> argv;
  // These pointers go into the strings of args, so args must not change from here until the spawn.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Sends stderr to the same log; it must follow the action that opens the log as stdout.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  if (pid < 0) return;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Waits up to ten seconds for a port above 0. On a timeout the child keeps running and the
  // destructor still ends it.
  while (std::chrono::steady_clock::now() < until) {
    std::ifstream in(portFile);
    int p = 0;
    if (in >> p && p > 0) {
      port = p;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

RankServer::~RankServer() {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  int status = 0;
  // Gives the server 500 * 10 ms, about five seconds, to exit by itself.
  for (int i = 0; i < 500 && waitpid(pid, &status, WNOHANG) == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // If the loop has already reaped the child, waitpid returns -1 rather than 0, so SIGKILL goes
  // only to a child that is still running.
  if (waitpid(pid, &status, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
}

int DeadPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t length = sizeof addr;
  // Has to come before close(), since the port the system chose is read from the open socket.
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length);
  close(fd);
  return ntohs(addr.sin_port);
}

}  // namespace testing_support
