// miro-rank-server: the ranking board over HTTP. See --help and docs/server.md.
#include <pthread.h>
#include <signal.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "Api.h"
#include "HttpServer.h"
#include "Settings.h"
#include "StoreFactory.h"
#include "Verification.h"

namespace {

// Starts the server in dependency order, runs it until a signal and takes it down in reverse.
// Settings come first, then the signal mask, which must be set before any thread exists, then the
// store and limiters, the verifiers, and last the health watcher, API and HTTP server. Settings
// that cannot be used end the process with 2, a failed start with 1. The port file is written once
// Listen has given the port, under a temporary name and then renamed, so that a reader never finds
// it half written.
bool WritePortFile(const std::string& path, int port) {
  std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << port << "\n";
    if (!out) return false;
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  return !error;
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  bool help = false;
  auto settings = rank::ParseSettings({argv + 1, argv + argc}, error, help);
  if (help) {
    std::fputs(rank::SettingsHelp(), stdout);
    return 0;
  }
  if (!settings) {
    std::fprintf(stderr, "miro-rank-server: %s (see --help)\n", error.c_str());
    return 2;
  }

  spdlog::set_default_logger(spdlog::stderr_logger_mt("rank"));
  spdlog::set_pattern("%Y-%m-%dT%H:%M:%S.%e %l %v");

  // SIGTERM and SIGINT are taken by one thread with sigwait; every other thread, made after
  // this, has them blocked and never sees them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // A write to a closed socket or pipe then fails with an error instead of ending the process;
  // Worker::Write counts on this to notice a verifier that is gone.
  signal(SIGPIPE, SIG_IGN);
  // A file size limit makes a write fail (the store reports itself unable), not the process.
  signal(SIGXFSZ, SIG_IGN);

  // Every connection is a descriptor: take all the process may have.
  rlimit files{};
  // Raises the soft limit to the hard one, which needs no privilege. If that fails, the server
  // goes on with the limit it has.
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }

  std::unique_ptr<rank::StaticFiles> web;
  if (!settings->webDir.empty()) {
    std::error_code missing;
    // With an error code passed, a path that cannot be looked up gives false and not an exception,
    // and gets the same message.
    if (!std::filesystem::is_directory(settings->webDir, missing)) {
      std::fprintf(stderr, "miro-rank-server: --web %s: not a folder (see --help)\n",
                   settings->webDir.c_str());
      return 2;
    }
    web = std::make_unique<rank::StaticFiles>(settings->webDir, settings->webIsolation);
  }

  std::unique_ptr<rank::RankStore> store;
  rank::RateLimiters limiters;
  try {
    store = rank::OpenStore(*settings);
    limiters = rank::MakeRateLimiters(*settings);
  } catch (const std::exception& e) {
    spdlog::critical("cannot open the store: {}", e.what());
    return 1;
  }

  // The verifiers re-play each submitted run before it is ranked.
  std::unique_ptr<rank::Verifier> verifier;
  if (settings->verify) {
    if (settings->content.empty()) {
      std::fprintf(stderr,
                   "miro-rank-server: --content DIR is needed to verify runs before they are "
                   "ranked (or --verify no to rank scores as sent; see --help)\n");
      return 2;
    }
    rank::VerifierSettings v;
    // /proc/self/exe links to the running program, so the default is the miro-verifier in the same
    // folder, whatever the working directory: a server in /opt/rank starts
    // /opt/rank/miro-verifier.
    v.program =
        settings->verifierProgram.empty()
            ? std::filesystem::read_symlink("/proc/self/exe").parent_path() / "miro-verifier"
            : std::filesystem::path(settings->verifierProgram);
    v.content.assign(settings->content.begin(), settings->content.end());
    v.workers = settings->verifiers;
    v.queue = settings->verifyQueue;
    v.maxFrames = static_cast<std::uint32_t>(settings->maxRunFrames);
    v.maxSeconds = settings->verifySeconds;
    v.wait = std::chrono::milliseconds(settings->verifyWaitMs);
    v.claimAfterMs = settings->claimAfterMs;
    try {
      if (settings->redis.empty()) {
        // Without Redis the pool is the only place a run can be verified, so it cannot be empty.
        // With Redis 0 is allowed, as verifiers elsewhere may take the jobs.
        if (v.workers < 1) {
          std::fprintf(stderr, "miro-rank-server: --verifiers must be 1 or more without Redis\n");
          return 2;
        }
        // Held by its own type until the versions are logged, as the Verifier interface does not
        // have Versions.
        auto local = std::make_unique<rank::LocalVerifiers>(v);
        for (const std::string& version : local->Versions())
          spdlog::info("verifying runs of content {}", version);
        verifier = std::move(local);
      } else {
        verifier = std::make_unique<rank::RedisVerifiers>(
            v, settings->redis, settings->redisPassword, "miro:rank:", settings->threads);
        spdlog::info("verifying runs through Redis, with {} verifier(s) of this server", v.workers);
      }
    } catch (const std::exception& e) {
      spdlog::critical("cannot start the verifiers: {}", e.what());
      return 1;
    }
  } else {
    spdlog::warn("--verify no: scores are ranked as sent, without being re-played");
  }

  int port = 0;
  {
    // The order of these three matters, as they are destroyed in reverse: the server, whose
    // handlers hold a reference to api, goes first, then api, then health, which joins its watcher
    // thread. The block ends before store.reset(), so that the watcher no longer probes the store
    // by then.
    rank::StoreHealth health(*store);
    rank::RankApi api(*store, health, settings->api, std::move(limiters), std::move(web),
                      verifier.get(), settings->adminToken);
    rank::HttpServer server(settings->limits,
                            rank::ProxyTrust(settings->trustedHops, settings->trustedProxies),
                            settings->threads);
    server.SetQuickHandler([&api](const rank::HttpRequest& req, rank::HttpResponse& res) {
      return api.Quick(req, res);
    });
    server.SetHandler([&api](const rank::HttpRequest& req, rank::HttpResponse& res,
                             rank::HttpReply reply) { api.Handle(req, res, std::move(reply)); });
    try {
      port = server.Listen(settings->host, settings->port);
    } catch (const std::exception& e) {
      spdlog::critical("{}", e.what());
      return 1;
    }
    // Written only after Listen has succeeded, so that whoever waits for the file finds a port
    // that is already bound.
    if (!settings->portFile.empty() && !WritePortFile(settings->portFile, port)) {
      spdlog::critical("cannot write the port file {}", settings->portFile);
      return 1;
    }
    spdlog::info("listening on {}:{} with the {} store", settings->host, port, store->Kind());

    // sigwait needs the signals blocked in this thread too; it inherits the mask set at the top of
    // main. Stop is called from an ordinary thread, not a signal handler, so it may lock and log.
    std::thread stopper([&server, stopSignals] {
      int received = 0;
      sigwait(&stopSignals, &received);
      spdlog::info("signal {}: finishing the requests in flight", received);
      server.Stop();
    });
    server.Run();
    // When the server ended by itself, the stopper is still waiting: wake it.
    pthread_kill(stopper.native_handle(), SIGTERM);
    // If a real signal ended the wait, the extra SIGTERM does no harm: it is blocked in that
    // thread, whose handle stays valid until this join.
    stopper.join();
  }
  // Closed before the last log line, so that "stopped" is written only when the store is closed.
  store.reset();
  spdlog::info("stopped");
  return 0;
}
