// The frame while the ranking board loads against the real ranking server on loopback, with a
// delay added to every request: the worst frame against the median, so that a request in
// flight is seen never to hold a frame up.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "frame/GameComponents.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/Log.h"
#include "platform/runtime/Runtime.h"
#include "platform/store/Paths.h"
#include "platform/store/SettingsStore.h"
#include "screens/RankingBoard.h"

// Times the frames of a running game while its ranking board fetches over HTTP. A helper starts
// the server as a child process, puts a delaying proxy before it and fills a board directly. The
// benchmark then points the player's settings at the proxy, opens the board again and again, and
// steps frames until nothing is pending. Each frame's cost goes into one list, and those spent
// purely waiting also into a second. The helper must outlive the runtime, which talks to it, and
// its folder also holds the benchmark's data directory.
extern char** environ;

namespace {

constexpr int kDelayMs = 120;

/// miro-rank-server on a free port, and in front of it a proxy that waits before it forwards.
struct SlowServer {
  // The process id keeps two runs at the same time from sharing a database or port file.
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("miro-rank-bench-" + std::to_string(getpid()));
  // Stays -1 when nothing was spawned. The destructor signals only a positive pid, as kill(-1)
  // would reach every process the user may signal.
  pid_t pid = -1;
  int serverPort = 0;
  httplib::Server proxy;
  int proxyPort = 0;
  std::thread proxyThread;

  SlowServer() {
    std::filesystem::create_directories(dir);
    std::vector<std::string> args = {
        MIRO_RANK_SERVER_BINARY, "--db", (dir / "rank.db").string(), "--port", "0", "--port-file",
        (dir / "port").string()};
    // These pointers lead into the strings of `args`, which must stay unchanged until the spawn;
    // the closing null marks the list's end.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, (dir / "log").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Actions run in the order they were added, so stderr is already the log file when stdout is
    // made a copy of it.
    posix_spawn_file_actions_adddup2(&actions, 2, 1);
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // Up to 1000 tries 10 ms apart, about ten seconds. While the file is missing or empty the read
    // leaves 0, and the loop goes on.
    for (int i = 0; i < 1000 && serverPort == 0; ++i) {
      std::ifstream(dir / "port") >> serverPort;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    auto forward = [this](const httplib::Request& req, httplib::Response& res) {
      std::this_thread::sleep_for(std::chrono::milliseconds(kDelayMs));
      // A client for each request, so handlers running on different proxy threads share no
      // connection. `target` keeps the query string, which the path alone would lose.
      httplib::Client to("127.0.0.1", serverPort);
      auto r = req.method == "POST" ? to.Post(req.target.c_str(), req.body, "application/json")
                                    : to.Get(req.target.c_str());
      // No answer at all becomes a 502; an error status the server did send is passed on as it is.
      if (!r) {
        res.status = 502;
        return;
      }
      res.status = r->status;
      res.set_content(r->body, "application/json");
    };
    proxy.Get(".*", forward);
    proxy.Post(".*", forward);
    // Binding apart from listening gives the port before the thread starts, since
    // listen_after_bind blocks until stop().
    proxyPort = proxy.bind_to_any_port("127.0.0.1");
    proxyThread = std::thread([this] { proxy.listen_after_bind(); });
    while (!proxy.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Something on the board to show.
    httplib::Client seed("127.0.0.1", serverPort);
    // Sent straight to the server, past the proxy, which would add 40 * 120 ms = 4.8 s. Scores run
    // from 1000 to 1000 + 39 * 37 = 2443.
    for (int i = 0; i < 40; ++i) {
      char id[33];
      snprintf(id, sizeof id, "%032x", i + 1);
      nlohmann::json body = {{"playerId", id},
                             {"secret", std::string(64, 'a')},
                             {"name", "player" + std::to_string(i)},
                             {"score", 1000 + i * 37}};
      seed.Post("/v1/boards/0/scores", body.dump(), "application/json");
    }
  }
  // stop() lets the listening thread return, so it must come before the join. The child is reaped
  // before its folder goes, and the error code keeps a failed removal from throwing out of a
  // destructor.
  ~SlowServer() {
    proxy.stop();
    proxyThread.join();
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

void BM_FramesWhileTheBoardLoads(benchmark::State& state) {
  miro::Log::SetConsoleEnabled(false);
  RegisterGameComponents(miro::ComponentRegistry::Global());
  SlowServer server;
  miro::DataDirectory::Set(server.dir / "data");
  miro::SettingsStore::Player().SetString(RankingBoard::ServerUrlKey,
                                          "http://127.0.0.1:" + std::to_string(server.proxyPort));
  std::vector<double> costs;  // every frame
  std::vector<double>
      waiting;  // frames with a request in flight all through: no opening, no answer
  int loads = 0;
  for (auto _ : state) {
    miro::RuntimeConfig config;
    config.assetRoot = MIRO_ASSET_DIR;
    config.seed = 4;
    miro::Runtime rt(config);
    rt.LoadScene("OutGameScene");
    for (int i = 0; i < 10; ++i) rt.RunFrame(1.0 / 60);
    costs.clear();
    const int wanted = static_cast<int>(state.range(0));
    for (int done = 0; done < wanted;) {
      RankingBoard::SubmitAndShow(0, 0, RankingBoard::Mode::NoInput);
      bool opening = true;
      for (;;) {
        // Read on both sides of the frame: one that starts with a request pending and ends with
        // none has handled the answer, so it counts in `costs` but not in `waiting`.
        const bool before = RankingBoard::Find()->Pending() > 0;
        const auto t0 = std::chrono::steady_clock::now();
        rt.RunFrame(1.0 / 60);
        const double cost =
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0)
                .count();
        costs.push_back(cost);
        const bool after = RankingBoard::Find()->Pending() > 0;
        if (before && after && !opening) waiting.push_back(cost);
        opening = false;
        if (!after) break;
      }
      ++done;
      ++loads;
    }
  }
  // Done before `server` goes out of scope and deletes the folder this pointed into.
  miro::DataDirectory::Set({});
  std::sort(costs.begin(), costs.end());
  std::sort(waiting.begin(), waiting.end());
  const double median = costs[costs.size() / 2];
  state.counters["frames"] = static_cast<double>(costs.size());
  state.counters["waiting_worst_us"] = waiting.empty() ? 0 : waiting.back();
  state.counters["loads"] = loads;
  state.counters["delay_ms"] = kDelayMs * 2;  // two requests a load
  state.counters["median_us"] = median;
  state.counters["worst_us"] = costs.back();  // the frames that open the board or show its answer
  state.counters["worst/median"] = median > 0 ? costs.back() / median : 0;
}
// The argument is the number of loads. With more than one iteration `costs` would cover the last
// one only, while `waiting` and `loads` add up over all.
BENCHMARK(BM_FramesWhileTheBoardLoads)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
