// Re-playing runs: how many times faster than real time a replay is verified on one core (the
// demo's autopilot playing for five minutes, recorded, then re-played and checked), and how
// large the replay of those five minutes is.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "frame/GameComponents.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/Log.h"
#include "platform/runtime/Runtime.h"
#include "replay/RunReplays.h"
#include "replay/Verify.h"

namespace {

/// The demo played for `frames` frames, recorded.
std::string RecordDemo(uint64_t seed, int frames) {
  miro::RuntimeConfig config;
  config.assetRoot = MIRO_ASSET_DIR;
  config.seed = seed;
  miro::Runtime rt(config);
  RunReplays replays(rt, {.assetRoot = MIRO_ASSET_DIR, .recordFile = {}, .keepRuns = false});
  rt.LoadScene("ingameDemoScene");
  for (int i = 0; i < frames && !replays.LastRecorded(); ++i) rt.RunFrame(1.0 / 60);
  replays.Stop();
  return EncodeReplay(*replays.LastRecorded());
}

void BM_VerifyReplay(benchmark::State& state) {
  miro::Log::SetConsoleEnabled(false);
  RegisterGameComponents(miro::ComponentRegistry::Global());
  const std::string bytes = RecordDemo(4, static_cast<int>(state.range(0)));
  const Replay replay = DecodeReplay(bytes);
  double played = 0;
  double seconds = 0;
  for (auto _ : state) {
    const VerifyReport report = VerifyReplay(bytes, MIRO_ASSET_DIR);
    if (!report.Holds()) {
      state.SkipWithError(("the demo's replay did not verify: " + report.Json()).c_str());
      return;
    }
    played += report.outcome.frames / 60.0;
    seconds += report.seconds;
  }
  state.counters["timesRealTime"] = played / seconds;
  state.counters["frames"] = replay.frames;
  state.counters["replayKiB"] = static_cast<double>(bytes.size()) / 1024;
  state.counters["inputFrames"] = static_cast<double>(replay.inputs.size());
}
// Five minutes of play.
BENCHMARK(BM_VerifyReplay)->Arg(5 * 60 * 60)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
