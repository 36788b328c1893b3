// The object runtime's hot paths: resuming routines, instantiating a template, and a frame of
// many objects with update hooks.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "frame/GameComponents.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/Fields.h"
#include "platform/core/Log.h"
#include "platform/runtime/Runtime.h"

namespace {

// Measures the runtime on a small asset folder written for the purpose, with this component as the
// work done in each update. MakeRuntime writes the files once, registers the component under the
// name the template uses, and hands each benchmark a runtime of its own. It has to come before the
// template is loaded, which needs both. Set-up stays outside the timed loops.
struct Spinner final : miro::Component {
  float angle = 0;
  float speed = 90;
  void Describe(miro::FieldReader& f) override {
    f.Field("speed", speed, -miro::bounds::kDegrees, miro::bounds::kDegrees);
  }
  void OnUpdate() override { angle += speed * miro::Time::DeltaTime(); }
};

/// Content for the benchmarks in a folder of its own.
struct BenchAssets {
  // A fixed name, and nothing removes the folder, so a later run finds the old files; without
  // overwrite_existing the copy would throw then.
  std::filesystem::path root = std::filesystem::temp_directory_path() / "miro-bench-assets";
  BenchAssets() {
    std::filesystem::create_directories(root / "settings");
    std::filesystem::create_directories(root / "templates");
    std::filesystem::create_directories(root / "pictures");
    // The view's picture is one of the game's own (a template's pictures must be there).
    std::filesystem::copy_file(std::filesystem::path(MIRO_ASSET_DIR) / "pictures/enemies/slime.svg",
                               root / "pictures" / "thing.svg",
                               std::filesystem::copy_options::overwrite_existing);
    std::ofstream(root / "settings" / "project.json") << R"({"layers":["Default"],"tags":[]})";
    // An enemy-sized tree: a body with a view and two parts, with fields and a reference.
    std::ofstream(root / "templates" / "Thing.json") << R"({
      "name": "Thing", "position": [1, 2],
      "components": [{ "type": "Spinner", "speed": 45 }],
      "children": [{ "name": "View", "components": [{ "type": "SpriteRenderer",
          "sprite": "thing.svg", "order": 2, "color": [1, 1, 1, 1] }],
        "children": [{ "name": "PartA" }, { "name": "PartB", "components": [{ "type": "Spinner" }] }]
      }]})";
  }
};

std::unique_ptr<miro::Runtime> MakeRuntime() {
  // Static, so the files are written on the first call only, however often the benchmarks are
  // entered.
  static BenchAssets assets;
  miro::Log::SetConsoleEnabled(false);
  auto& registry = miro::ComponentRegistry::Global();
  RegisterGameComponents(registry);
  registry.Add<Spinner>("Spinner");
  miro::RuntimeConfig config;
  config.assetRoot = assets.root;
  config.seed = 1;
  return std::make_unique<miro::Runtime>(config);
}

struct Owner final : miro::Component {};

miro::Routine Forever() {
  for (;;) co_await miro::NextFrame();
}

// Due about every 15 frames at 60 a second (0.25 * 60), so most frames pass it by, unlike Forever,
// which resumes in each.
miro::Routine Waiting() {
  for (;;) co_await miro::Wait(0.25);
}

void BM_ResumeRoutines(benchmark::State& state) {
  auto rt = MakeRuntime();
  Owner& owner = rt->CreateObject("owner").AddComponent<Owner>();
  for (int i = 0; i < state.range(0); ++i) {
    // Odd indices resume every frame and even ones wait: of 100 routines, 50 are of each kind.
    owner.StartRoutine(i % 2 ? Forever() : Waiting());
  }
  for (auto _ : state) rt->RunFrame(1.0 / 60);
  // Counts the routines held, not those resumed, so the rate includes the waiting ones that a
  // frame leaves asleep.
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["routines"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_ResumeRoutines)->Arg(100)->Arg(1000);

void BM_InstantiateTemplate(benchmark::State& state) {
  auto rt = MakeRuntime();
  auto thing = rt->Templates().Load("Thing");
  int made = 0;
  for (auto _ : state) {
    miro::Object* o = rt->Instantiate(*thing, miro::Vec3{1, 1, 0});
    benchmark::DoNotOptimize(o);
    rt->Destroy(*o);
    // Without a frame now and then the destroyed objects would pile up. One in 64 rounds clears
    // them, and its cost is spread over those rounds.
    if (++made % 64 == 0) rt->RunFrame(1.0 / 60);  // removal happens at the frame's end
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InstantiateTemplate);

void BM_FrameOfObjects(benchmark::State& state) {
  auto rt = MakeRuntime();
  auto thing = rt->Templates().Load("Thing");
  for (int i = 0; i < state.range(0); ++i) rt->Instantiate(*thing);
  for (auto _ : state) rt->RunFrame(1.0 / 60);
  // One Thing is four objects: itself, View, PartA and PartB. An argument of 100 thus gives 400
  // objects, with 200 Spinners among them, as only Thing and PartB carry one.
  state.counters["objects"] = static_cast<double>(state.range(0) * 4);
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FrameOfObjects)->Arg(100)->Arg(1000);

}  // namespace
