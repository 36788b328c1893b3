// The demo scene headless for a fixed number of frames: simulated frames a second, heap
// allocations a frame in steady state, and the worst frame's cost against the median. The
// autopilot's look-ahead (it stands in for a player's eyes) is left out of the frames' times
// and allocations; its taps and crafts go through the game and are counted.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <vector>

#include "frame/GameComponents.h"
#include "ingame/DemoAutopilot.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/Log.h"
#include "platform/runtime/Runtime.h"
#include "probe/DemoHand.h"

namespace {
std::atomic<uint64_t> allocations{0};
}  // namespace

// Every heap allocation of the benchmark program is counted. (GCC takes the replacement
// functions' malloc/free for a mismatch with new/delete; they are the pair here.)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

void BM_DemoRun(benchmark::State& state) {
  miro::Log::SetConsoleEnabled(false);
  RegisterGameComponents(miro::ComponentRegistry::Global());
  const int frames = static_cast<int>(state.range(0));
  std::vector<double> costs;
  double allocationsPerFrame = 0;
  for (auto _ : state) {
    miro::RuntimeConfig config;
    config.assetRoot = MIRO_ASSET_DIR;
    config.seed = 4;
    miro::Runtime rt(config);
    rt.LoadScene("ingameDemoScene");
    // What the look-ahead took in this frame, to be taken off.
    double asideMicros = 0;
    uint64_t asideAllocations = 0;
    std::chrono::steady_clock::time_point asideSince;
    uint64_t allocationsBefore = 0;
    DemoHand hand(rt.FindComponent<DemoAutopilot>(), [&](bool start) {
      if (start) {
        asideSince = std::chrono::steady_clock::now();
        allocationsBefore = allocations.load();
        return;
      }
      asideMicros +=
          std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - asideSince)
              .count();
      asideAllocations += allocations.load() - allocationsBefore;
    });
    rt.SetInputSource(&hand);
    costs.clear();
    uint64_t steadyAllocations = 0;
    int steadyFrames = 0;
    for (int i = 0; i < frames; ++i) {
      asideMicros = 0;
      asideAllocations = 0;
      const uint64_t before = allocations.load();
      const auto t0 = std::chrono::steady_clock::now();
      rt.RunFrame(1.0 / 60);
      const auto t1 = std::chrono::steady_clock::now();
      costs.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count() - asideMicros);
      // Steady state: past the start sequence, while the run goes on.
      if (i >= 120 && rt.SceneName() == "ingameDemoScene") {
        steadyAllocations += allocations.load() - before - asideAllocations;
        ++steadyFrames;
      }
    }
    allocationsPerFrame = steadyFrames ? static_cast<double>(steadyAllocations) / steadyFrames : 0;
  }
  std::vector<double> sorted = costs;
  std::sort(sorted.begin(), sorted.end());
  const double median = sorted[sorted.size() / 2];
  state.counters["sim_frames/s"] = benchmark::Counter(
      static_cast<double>(frames) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["allocs/frame"] = allocationsPerFrame;
  state.counters["median_us"] = median;
  state.counters["worst_us"] = sorted.back();
  state.counters["worst/median"] = median > 0 ? sorted.back() / median : 0;
}
BENCHMARK(BM_DemoRun)->Arg(1200)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
