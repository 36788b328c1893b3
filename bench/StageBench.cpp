// The stage's hot paths: one frame of area streaming, and one physics step of a stage with its
// areas against the same step of a bare Box2D world holding the same bodies.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <chrono>

#include "frame/GameComponents.h"
#include "ingame/GameOverCollider.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/physics/Physics.h"
#include "platform/runtime/Runtime.h"
#include "stage/StageManager.h"

namespace {

std::unique_ptr<miro::Runtime> GameRuntime() {
  miro::Log::SetConsoleEnabled(false);
  RegisterGameComponents(miro::ComponentRegistry::Global());
  miro::RuntimeConfig config;
  config.assetRoot = MIRO_ASSET_DIR;
  config.seed = 3;
  auto rt = std::make_unique<miro::Runtime>(config);
  rt->LoadScene("ingameScene");
  return rt;
}

/// A run whose stage is moving, with its first areas in place. The game-over zones are taken
/// away so that the run goes on however long the benchmark runs.
std::unique_ptr<miro::Runtime> MovingStage() {
  auto rt = GameRuntime();
  for (auto* zone : rt->FindComponents<UnderFloorGameOverCollider>())
    rt->Destroy(zone->GetObject());
  for (auto* zone : rt->FindComponents<CrushingGameOverCollider>()) rt->Destroy(zone->GetObject());
  for (int i = 0; i < 120; ++i) rt->RunFrame(1.0 / 60);
  return rt;
}

void BM_StreamingFrame(benchmark::State& state) {
  auto rt = MovingStage();
  for (auto _ : state) rt->RunFrame(1.0 / 60);
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StreamingFrame);

/// A bare world with the same bodies: one static body per collider, the same boxes.
std::unique_ptr<b2World> BareCopy(miro::Runtime& rt, int& fixtures) {
  auto world = std::make_unique<b2World>(b2Vec2(0, -9.81f));
  world->SetAllowSleeping(false);
  fixtures = 0;
  for (b2Body* b = rt.Physics().World().GetBodyList(); b; b = b->GetNext()) {
    b2BodyDef def;
    def.type = b->GetType();
    def.position = b->GetPosition();
    b2Body* copy = world->CreateBody(&def);
    for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
      b2FixtureDef fd;
      fd.shape = f->GetShape();
      fd.isSensor = f->IsSensor();
      copy->CreateFixture(&fd);
      ++fixtures;
    }
  }
  return world;
}

void BM_PhysicsStepStage(benchmark::State& state) {
  auto rt = MovingStage();
  miro::PhysicsWorld& physics = rt->Physics();
  int fixtures = 0;
  auto bare = BareCopy(*rt, fixtures);
  using Clock = std::chrono::steady_clock;
  double engine = 0;
  double plain = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    physics.Step();
    auto t1 = Clock::now();
    bare->Step(miro::Runtime::kFixedDeltaTime, 8, 3);
    auto t2 = Clock::now();
    engine += std::chrono::duration<double, std::micro>(t1 - t0).count();
    plain += std::chrono::duration<double, std::micro>(t2 - t1).count();
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["engine_us"] = engine / n;
  state.counters["box2d_us"] = plain / n;
  state.counters["ratio"] = plain > 0 ? engine / plain : 0;
  state.counters["bodies"] = static_cast<double>(physics.BodyCount());
  state.counters["fixtures"] = fixtures;
}
BENCHMARK(BM_PhysicsStepStage);

}  // namespace
