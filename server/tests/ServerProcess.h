#pragma once

#include <httplib.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace rank::test {

// A fresh directory under /tmp, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A child process with its output in a file; killed if still running when dropped.
class ChildProcess {
 public:
  // Standard output goes to `outFile` when one is given, else with standard error to `logFile`.
  ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& logFile,
               const std::filesystem::path& outFile = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Running();
  void Signal(int signal);
  // Waits for the exit and returns the exit status (or 128 + signal); -1 on a timeout.
  int Wait(std::chrono::milliseconds timeout);
  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int status_ = -1;
};

// A port that was free a moment ago on 127.0.0.1.
int FreePort();

// redis-server of its own on 127.0.0.1 with nothing saved to disk.
class RedisProcess {
 public:
  explicit RedisProcess(const std::filesystem::path& dir);
  int Port() const { return port_; }
  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
  void Kill() { process_.reset(); }

 private:
  int port_ = 0;
  std::unique_ptr<ChildProcess> process_;
};

// miro-rank-server on a port of its own choosing, waited for until it answers.
class ServerProcess {
 public:
  // `launcher` runs the server (its argv goes after the launcher's), e.g. in a namespace.
  ServerProcess(const std::filesystem::path& dir, std::vector<std::string> args,
                std::vector<std::string> launcher = {});
  ~ServerProcess();

  int Port() const { return port_; }
  std::unique_ptr<httplib::Client> Client() const;
  // SIGTERM, then the exit status.
  int Stop();
  void Kill9();
  pid_t Pid() const { return process_->Pid(); }
  // Waits (up to 20 s) for the process to end by itself; its exit status, -1 on a timeout.
  int WaitExit();
  std::string Log() const;

 private:
  std::filesystem::path dir_;
  std::filesystem::path log_;
  int port_ = 0;
  std::unique_ptr<ChildProcess> process_;
};

}  // namespace rank::test
