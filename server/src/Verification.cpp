/*
 * Gets a verdict on a submitted run from separate verifier processes, in one of two ways.
 * LocalVerifiers keeps a pool of child processes: Verify takes an idle one, sends it the replay as
 * a line of Base64, reads one line of JSON back and returns it to the pool, or replaces it when it
 * died or ran late. RedisVerifiers adds the replay to a stream and blocks on a reply list named in
 * the job. Both answers go through Verdict::Parse, and a busy queue or a missing answer becomes a
 * Verdict too.
 */
#include "Verification.h"

#include <fcntl.h>
#include <mbedtls/base64.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <spdlog/spdlog.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <nlohmann/json.hpp>
#include <random>
#include <stdexcept>

#include "RedisClient.h"

extern char** environ;

namespace rank {
namespace {

using Clock = std::chrono::steady_clock;

std::string Base64(const std::string& bytes) {
  // The first call has no room to write and only sets the size needed, with a closing NUL; the
  // second sets it to the characters written, without the NUL. Three bytes give 5, then 4, and the
  // resize below drops the NUL.
  size_t size = 0;
  mbedtls_base64_encode(nullptr, 0, &size, reinterpret_cast<const unsigned char*>(bytes.data()),
                        bytes.size());
  std::string out(size, '\0');
  mbedtls_base64_encode(reinterpret_cast<unsigned char*>(out.data()), out.size(), &size,
                        reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  out.resize(size);
  return out;
}

// Starts a verifier with its standard input and output on the pipes given (-1: inherited), with
// the signals this server blocks or ignores back to their defaults.
pid_t Spawn(const std::vector<std::string>& args, int in, int out) {
  // These pointers borrow from args, which must stay unchanged until the process is started.
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  // The pipes are made close-on-exec, and a dup2 copy is not: the child keeps them only as
  // descriptors 0 and 1, and holds no pipe of another worker.
  if (in >= 0) posix_spawn_file_actions_adddup2(&files, in, 0);
  if (out >= 0) posix_spawn_file_actions_adddup2(&files, out, 1);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigemptyset(&none);
  // A blocked signal stays blocked across exec, and an ignored one stays ignored. Without this
  // reset a verifier would start with SIGTERM blocked, as main has it, and the SIGTERM from
  // ~RedisVerifiers could not end it by default.
  posix_spawnattr_setsigmask(&attr, &none);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int s : {SIGPIPE, SIGTERM, SIGINT, SIGXFSZ}) sigaddset(&defaults, s);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  // posix_spawn returns the error number itself, so strerror takes that and not errno.
  const int failed = posix_spawn(&pid, argv[0], &files, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attr);
  if (failed != 0) {
    throw std::runtime_error("cannot start the verifier " + args[0] + ": " + std::strerror(failed));
  }
  return pid;
}

std::vector<std::string> VerifierArgs(const VerifierSettings& s) {
  std::vector<std::string> args = {s.program.string()};
  for (const auto& folder : s.content) {
    args.push_back("--content");
    args.push_back(folder.string());
  }
  args.insert(args.end(), {"--max-frames", std::to_string(s.maxFrames), "--max-seconds",
                           std::to_string(s.maxSeconds)});
  return args;
}

Verdict Failed(const char* kind, std::string detail) {
  Verdict v;
  v.kind = kind;
  v.detail = std::move(detail);
  return v;
}

}  // namespace

Verdict Verdict::Parse(const std::string& line) {
  // With exceptions off, a line that is not JSON gives a discarded value, which fails the
  // is_object test below like any other wrong answer.
  const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
  if (!j.is_object() || !j.contains("verdict") || !j["verdict"].is_string())
    return Failed("unavailable", "the verifier answered something else: " + line.substr(0, 200));
  Verdict v;
  v.kind = j["verdict"].get<std::string>();
  v.score = j.value("score", std::int64_t{0});
  v.claimedScore = j.value("claimedScore", std::int64_t{0});
  v.dailyDate = j.value("dailyDate", std::uint32_t{0});
  if (j.contains("firstDifferentFrame") && j["firstDifferentFrame"].is_number_integer())
    v.firstDifferentFrame = j["firstDifferentFrame"].get<std::int64_t>();
  v.detail = j.value("detail", std::string());
  return v;
}

// ---- verifiers of this server, over pipes ----

struct LocalVerifiers::Worker {
  pid_t pid = 0;
  int in = -1;   // its standard input
  int out = -1;  // its standard output
  std::string buffer;
  bool dead = false;

  // The process is killed outright, so the wait for it is short, and waiting leaves no zombie.
  // When Spawn threw, pid is still 0 and must be skipped: kill(0, ...) would signal this server's
  // own process group.
  ~Worker() {
    if (in >= 0) close(in);
    if (out >= 0) close(out);
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  // One line from the verifier, or nothing by the deadline (or at its end).
  std::optional<std::string> ReadLine(Clock::time_point deadline) {
    for (;;) {
      // Looked at before reading, since one read may bring more than a line; what follows the
      // newline stays for the next call.
      if (auto eol = buffer.find('\n'); eol != std::string::npos) {
        std::string line = buffer.substr(0, eol);
        buffer.erase(0, eol + 1);
        return line;
      }
      // Worked out anew on each pass, so that a line arriving in pieces, or a signal, does not
      // extend the deadline.
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd p{out, POLLIN, 0};
      const int ready = poll(&p, 1, static_cast<int>(left.count()));
      if (ready < 0 && errno == EINTR) continue;
      // dead stays false here, and that is how Run tells a late verifier from one that ended.
      if (ready <= 0) return std::nullopt;
      char chunk[4096];
      const ssize_t got = read(out, chunk, sizeof chunk);
      if (got < 0 && errno == EINTR) continue;
      // Zero bytes means the verifier closed its output, which it does at its end.
      if (got <= 0) {
        dead = true;
        return std::nullopt;
      }
      buffer.append(chunk, static_cast<size_t>(got));
    }
  }
  bool Write(const std::string& text) {
    size_t at = 0;
    while (at < text.size()) {
      // A pipe may take only part of the text, so the loop goes on from where the last write
      // stopped. With SIGPIPE ignored, as main has it, a verifier that is gone shows as a failed
      // write and does not end the server.
      const ssize_t put = write(in, text.data() + at, text.size() - at);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return false;
      at += static_cast<size_t>(put);
    }
    return true;
  }
};

LocalVerifiers::LocalVerifiers(VerifierSettings settings) : settings_(std::move(settings)) {
  // Start returns only when the verifier has said it is ready, so the constructor takes as long as
  // all the starts together, and throws if one fails.
  for (int i = 0; i < settings_.workers; ++i) idle_.push_back(Start());
}

// Defined here, where Worker is a complete type, as destroying the pointers in idle_ requires.
LocalVerifiers::~LocalVerifiers() = default;

std::unique_ptr<LocalVerifiers::Worker> LocalVerifiers::Start() {
  int toChild[2];
  int fromChild[2];
  if (pipe2(toChild, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
  if (pipe2(fromChild, O_CLOEXEC) != 0) {
    close(toChild[0]);
    close(toChild[1]);
    throw std::runtime_error("cannot make a pipe");
  }
  auto worker = std::make_unique<Worker>();
  worker->in = toChild[1];
  worker->out = fromChild[0];
  std::vector<std::string> args = VerifierArgs(settings_);
  args.push_back("--stdio");
  try {
    worker->pid = Spawn(args, toChild[0], fromChild[1]);
  } catch (...) {
    close(toChild[0]);
    close(fromChild[1]);
    throw;
  }
  // The child has its own copies. If this process kept the writing end of fromChild open, ReadLine
  // would never see the end of output of a verifier that died.
  close(toChild[0]);
  close(fromChild[1]);
  // Its first line names what it verifies (it has read every content folder by then).
  const auto ready = worker->ReadLine(Clock::now() + std::chrono::seconds(60));
  const nlohmann::json j = ready ? nlohmann::json::parse(*ready, nullptr, false) : nlohmann::json();
  if (!j.is_object() || !j.value("ready", false))
    throw std::runtime_error("the verifier " + settings_.program.string() + " did not start");
  versions_.clear();
  for (const auto& v : j["versions"]) versions_.push_back(v.get<std::string>());
  return worker;
}

Verdict LocalVerifiers::Run(Worker& worker, const std::string& replay) {
  // The newline ends the job. Base64 has none of its own, so no byte of a replay can split it into
  // two.
  if (!worker.Write(Base64(replay) + "\n")) {
    worker.dead = true;
    return Failed("unavailable", "the verifier went away");
  }
  // Its own budget, and a little more for the content and its answer.
  const auto deadline = Clock::now() + std::chrono::seconds(settings_.maxSeconds + 5);
  auto line = worker.ReadLine(deadline);
  if (!line) {
    const bool timedOut = !worker.dead;
    // A late verifier is given up even though it still runs: its answer, coming later, would be
    // read as the verdict on the next run.
    worker.dead = true;
    return timedOut ? Failed("timeout", "the run took longer to verify than it may")
                    : Failed("unavailable", "the verifier went away");
  }
  return Verdict::Parse(*line);
}

Verdict LocalVerifiers::Verify(const std::string& replay) {
  std::unique_ptr<Worker> worker;
  {
    std::unique_lock lock(mutex_);
    // Waiting callers count towards the queue, runs being verified do not: with 2 workers and a
    // queue of 32, 2 runs are played, 32 wait and the next is refused.
    if (idle_.empty() && waiting_ >= settings_.queue)
      return Failed("busy", "every verifier is busy and the queue is full");
    ++waiting_;
    const bool free = freed_.wait_for(lock, settings_.wait, [&] { return !idle_.empty(); });
    --waiting_;
    if (!free) return Failed("unavailable", "no verifier was free in time");
    // Out of idle_, the worker belongs to this thread alone, so Run needs no lock and other runs
    // go on meanwhile.
    worker = std::move(idle_.back());
    idle_.pop_back();
  }
  Verdict verdict = Run(*worker, replay);
  if (worker->dead) {
    worker.reset();  // killed, and reaped
    try {
      worker = Start();
    } catch (const std::exception& e) {
      spdlog::error("a verifier could not be started again: {}", e.what());
    }
  }
  std::lock_guard lock(mutex_);
  if (worker) idle_.push_back(std::move(worker));
  freed_.notify_one();
  return verdict;
}

// ---- verifiers anywhere, through Redis ----

RedisVerifiers::RedisVerifiers(VerifierSettings settings, std::string address, std::string password,
                               std::string prefix, int connections)
    : settings_(std::move(settings)),
      prefix_(std::move(prefix)),
      client_(std::make_unique<RedisClient>(address, std::move(password), connections,
                                            settings_.wait + std::chrono::seconds(5))) {
  // The group exists before the first job, whichever verifier comes first.
  const RedisValue made =
      client_->Command({"XGROUP", "CREATE", prefix_ + "verify:jobs", "verifiers", "0", "MKSTREAM"});
  // BUSYGROUP is how Redis says that the group exists already, made by another server or an
  // earlier run; that is as good as making it.
  if (made.type == RedisValue::Type::Error && made.text.find("BUSYGROUP") != 0)
    throw std::runtime_error("cannot make the verifiers' group: " + made.text);
  std::vector<std::string> args = VerifierArgs(settings_);
  args.insert(args.end(), {"--redis", address, "--prefix", prefix_, "--claim-after-ms",
                           std::to_string(settings_.claimAfterMs)});
  for (int i = 0; i < settings_.workers; ++i) children_.push_back(Spawn(args, -1, -1));
}

RedisVerifiers::~RedisVerifiers() {
  // All are signalled before the first wait, so that they finish side by side and not one after
  // another.
  for (int pid : children_) kill(pid, SIGTERM);
  for (int pid : children_) waitpid(pid, nullptr, 0);
}

Verdict RedisVerifiers::Verify(const std::string& replay) {
  const std::string stream = prefix_ + "verify:jobs";
  const RedisValue length = client_->Command({"XLEN", stream});
  // XLEN counts the entries present in the stream, including those a verifier has taken but which
  // have not been deleted.
  if (length.type == RedisValue::Type::Integer && length.integer >= settings_.queue)
    return Failed("busy", "the verification queue is full");
  // One generator per thread needs no lock. The random number gives each job a reply list of its
  // own, so that callers do not take each other's verdicts.
  static thread_local std::mt19937_64 random{std::random_device{}()};
  const std::string reply = prefix_ + "verify:reply:" + std::to_string(random());
  const RedisValue added =
      client_->Command({"XADD", stream, "*", "replay", replay, "reply", reply});
  if (added.type == RedisValue::Type::Error)
    return Failed("unavailable", "the job could not be queued: " + added.text);
  // Whole seconds, the fraction dropped: the default 30000 ms gives 30.
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(settings_.wait).count();
  const RedisValue answer = client_->Command({"BLPOP", reply, std::to_string(seconds)});
  // BLPOP answers with the list's name and the value, so the verdict is the second item; at its
  // timeout it gives a nil, which is no such pair.
  if (answer.type != RedisValue::Type::Array || answer.items.size() != 2)
    return Failed("unavailable", "no verifier answered in time");
  return Verdict::Parse(answer.items[1].text);
}

}  // namespace rank
