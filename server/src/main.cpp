// miro-rank-server: the ranking board over HTTP. See --help and docs/server.md.
#include <pthread.h>
#include <signal.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "Api.h"
#include "GuardedServer.h"
#include "Settings.h"
#include "StoreFactory.h"

namespace {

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
  signal(SIGPIPE, SIG_IGN);

  std::unique_ptr<rank::RankStore> store;
  rank::RateLimiters limiters;
  try {
    store = rank::OpenStore(*settings);
    limiters = rank::MakeRateLimiters(*settings);
  } catch (const std::exception& e) {
    spdlog::critical("cannot open the store: {}", e.what());
    return 1;
  }

  rank::GuardedServer server(settings->limits);
  int threads = settings->threads;
  server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  rank::RankApi api(*store, settings->api, std::move(limiters));
  api.Install(server);

  int port = settings->port;
  if (port == 0) {
    port = server.bind_to_any_port(settings->host);
  } else if (!server.bind_to_port(settings->host, port)) {
    port = -1;
  }
  if (port <= 0) {
    spdlog::critical("cannot listen on {}:{}", settings->host, settings->port);
    return 1;
  }
  if (!settings->portFile.empty() && !WritePortFile(settings->portFile, port)) {
    spdlog::critical("cannot write the port file {}", settings->portFile);
    return 1;
  }
  spdlog::info("listening on {}:{} with the {} store", settings->host, port, store->Kind());

  std::atomic<bool> stopRequested = false;
  std::thread stopper([&server, &stopRequested, stopSignals] {
    int received = 0;
    sigwait(&stopSignals, &received);
    stopRequested = true;
    spdlog::info("signal {}: finishing the requests in flight", received);
    server.stop();
  });

  bool served = server.listen_after_bind();
  // When the server ended by itself, the stopper is still waiting: wake it.
  if (stopper.joinable()) {
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
  }
  store.reset();
  spdlog::info("stopped");
  return served || stopRequested ? 0 : 1;
}
