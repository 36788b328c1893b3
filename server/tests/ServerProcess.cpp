/*
 * Starts and stops the programs the tests need: any child process, a redis-server, and the server
 * under test. RedisProcess and ServerProcess both launch through ChildProcess, then poll until the
 * program answers a request, so a finished constructor means it is ready; otherwise they throw.
 * ChildProcess calls waitpid in Running() alone and keeps the result in status_, which is why
 * signalling, waiting and destruction all go through Running(). Output goes to log files in the
 * caller's directory, and the server's log is quoted when its start fails.
 */
#include "ServerProcess.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace rank::test {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TempDir::TempDir() {
  // mkdtemp replaces the X's in place, so it needs a writable buffer, which then holds the real
  // path.
  std::string pattern = (std::filesystem::temp_directory_path() / "miro-rank-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::filesystem::path& logFile,
                           const std::filesystem::path& outFile) {
  // The pointers refer to argv's own strings and end with the null that execv requires. execv does
  // not search PATH, so argv[0] has to be a path.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // Append mode lets several processes share one log, as Stop() does when it runs gdb on the
    // server's.
    int fd = open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd >= 0) {
      dup2(fd, STDOUT_FILENO);
      dup2(fd, STDERR_FILENO);
    }
    if (!outFile.empty()) {
      int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out >= 0) dup2(out, STDOUT_FILENO);
    }
    execv(args[0], args.data());
    // Reached only if execv failed. _exit skips the exit handlers and stream buffers copied from
    // the test program.
    _exit(127);
  }
}

ChildProcess::~ChildProcess() {
  if (Running()) {
    kill(pid_, SIGKILL);
    Wait(5s);
  }
}

// Once the exit is collected, status_ is 0 or more and waitpid is not called again. A death by
// signal is stored as 128 plus its number: SIGKILL (9) gives 137.
bool ChildProcess::Running() {
  if (status_ >= 0) return false;
  int status = 0;
  pid_t r = waitpid(pid_, &status, WNOHANG);
  if (r == 0) return true;
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return false;
}

void ChildProcess::Signal(int signal) {
  // After the exit is collected the pid may belong to another process, so nothing is sent then.
  if (Running()) kill(pid_, signal);
}

// A timeout leaves the child running, and Wait can be called again.
int ChildProcess::Wait(std::chrono::milliseconds timeout) {
  auto until = Clock::now() + timeout;
  while (Running()) {
    if (Clock::now() > until) return -1;
    std::this_thread::sleep_for(5ms);
  }
  return status_;
}

// Binding to port 0 makes the kernel choose, and getsockname reads the choice. Closing the socket
// gives the port up, so it is not reserved for the caller.
int FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
  socklen_t len = sizeof(addr);
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);
  return ntohs(addr.sin_port);
}

namespace {

bool RedisAnswers(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  timeval tv{1, 0};
  // Without a receive timeout, a listener that accepts but stays silent would block the caller's
  // deadline loop.
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
  bool ok = false;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 &&
      send(fd, "PING\r\n", 6, MSG_NOSIGNAL) == 6) {
    char reply[16] = {};
    ok = recv(fd, reply, sizeof(reply) - 1, 0) > 0 && std::string(reply).rfind("+PONG", 0) == 0;
  }
  close(fd);
  return ok;
}

}  // namespace

RedisProcess::RedisProcess(const std::filesystem::path& dir) {
  // The port may be taken between choosing it and redis binding it: try a few.
  for (int attempt = 0; attempt < 5; ++attempt) {
    port_ = FreePort();
    process_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"/usr/bin/redis-server", "--port", std::to_string(port_), "--bind",
                                 "127.0.0.1", "--save", "", "--appendonly", "no", "--dir",
                                 dir.string(), "--daemonize", "no", "--loglevel", "warning"},
        dir / "redis.log");
    auto until = Clock::now() + 10s;
    while (Clock::now() < until && process_->Running()) {
      if (RedisAnswers(port_)) return;
      std::this_thread::sleep_for(10ms);
    }
    // Ends this attempt's process before the next port is tried.
    process_.reset();
  }
  throw std::runtime_error("redis-server did not start");
}

ServerProcess::ServerProcess(const std::filesystem::path& dir, std::vector<std::string> args,
                             std::vector<std::string> launcher)
    : dir_(dir), log_(dir / "server.log") {
  std::filesystem::path portFile = dir / "port";
  // A port file left by an earlier server in the same directory would be read as this one's port.
  std::filesystem::remove(portFile);
  std::vector<std::string> argv{MIRO_RANK_SERVER_BINARY, "--port", "0", "--port-file",
                                portFile.string()};
  // The board's own rules are tested with scores as sent; runs are re-played where a test gives
  // the content to verify them against.
  if (std::find(args.begin(), args.end(), "--content") == args.end() &&
      std::find(args.begin(), args.end(), "--verify") == args.end())
    argv.insert(argv.end(), {"--verify", "no"});
  argv.insert(argv.end(), args.begin(), args.end());
  // Inserted last, so the launcher comes before the server binary and all its arguments.
  argv.insert(argv.begin(), launcher.begin(), launcher.end());
  process_ = std::make_unique<ChildProcess>(argv, log_);
  auto until = Clock::now() + 20s;
  while (port_ == 0) {
    if (!process_->Running()) throw std::runtime_error("server exited at start:\n" + Log());
    if (Clock::now() > until) throw std::runtime_error("server did not start:\n" + Log());
    std::ifstream in(portFile);
    // A file that is missing or still empty leaves port_ at 0 and the loop goes on.
    if (!(in >> port_)) port_ = 0;
    if (port_ == 0) std::this_thread::sleep_for(5ms);
  }
  // Listening is announced before the accept loop runs; a health answer shows it runs.
  while (Clock::now() < until) {
    if (auto r = Client()->Get("/v1/health"); r && r->status == 200) return;
    std::this_thread::sleep_for(5ms);
  }
  // When the constructor throws, ~ServerProcess does not run, but the process_ member is destroyed
  // and kills the child.
  throw std::runtime_error("server does not answer:\n" + Log());
}

ServerProcess::~ServerProcess() {
  if (process_ && process_->Running()) Stop();
}

std::unique_ptr<httplib::Client> ServerProcess::Client() const {
  auto client = std::make_unique<httplib::Client>("127.0.0.1", port_);
  client->set_connection_timeout(5, 0);
  client->set_read_timeout(10, 0);
  client->set_write_timeout(5, 0);
  client->set_keep_alive(true);
  client->set_tcp_nodelay(true);
  return client;
}

// The stacks are taken before SIGKILL, while there is still a process to inspect. A server that
// had to be killed returns -1, not 137, because status keeps the result of the first wait.
int ServerProcess::Stop() {
  process_->Signal(SIGTERM);
  int status = process_->Wait(20s);
  if (status < 0 && access("/usr/bin/gdb", X_OK) == 0) {
    // What it is stuck on, for the test's report: every thread's stack, into its log.
    ChildProcess gdb({"/usr/bin/gdb", "-batch", "-p", std::to_string(process_->Pid()), "-ex",
                      "thread apply all bt"},
                     log_);
    gdb.Wait(30s);
  }
  if (status < 0) {
    process_->Signal(SIGKILL);
    process_->Wait(5s);
  }
  return status;
}

int ServerProcess::WaitExit() {
  return process_->Wait(20s);
}

void ServerProcess::Kill9() {
  process_->Signal(SIGKILL);
  process_->Wait(10s);
}

std::string ServerProcess::Log() const {
  std::ifstream in(log_);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace rank::test
