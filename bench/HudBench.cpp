// What the HUD costs a frame: the demo run drawn at 1920x1080 with and without the HUD's
// canvas (UI draw calls a frame, time a frame), and a score label whose text changes every frame
// (texture uploads a frame once its digits are cached). tools/hud-cost.sh counts the
// instructions of the same frames under callgrind.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "frame/GameComponents.h"
#include "frame/KaloUIScreenManager.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/Log.h"
#include "platform/render/Camera.h"
#include "platform/runtime/Graphics.h"
#include "platform/runtime/Runtime.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "platform/ui/detail/GlyphCache.h"

namespace {

/// A headless runtime drawing every frame into a 1920x1080 surface.
struct DrawnRuntime {
  DrawnRuntime() {
    miro::Log::SetConsoleEnabled(false);
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    RegisterGameComponents(miro::ComponentRegistry::Global());
    miro::RuntimeConfig config;
    config.assetRoot = MIRO_ASSET_DIR;
    config.seed = 5;
    rt = std::make_unique<miro::Runtime>(config);
    display = miro::Display::OpenHeadless(1920, 1080);
    graphics = std::make_unique<miro::Graphics>(*display,
                                                std::filesystem::path(MIRO_ASSET_DIR) / "pictures");
    rt->SetScreenSize(display->Size());
    rt->SetRenderer(graphics.get());
  }
  ~DrawnRuntime() {
    rt.reset();
    graphics.reset();
    display.reset();
  }
  std::unique_ptr<miro::Runtime> rt;
  std::unique_ptr<miro::Display> display;
  std::unique_ptr<miro::Graphics> graphics;
};

/// The frames measured; tools/hud-cost.sh counts the instructions inside this function only.
[[gnu::noinline]] void MeasuredFrame(miro::Runtime& rt) {
  rt.RunFrame(1.0 / 60);
}

/// Fewer frames under callgrind (MIRO_HUD_FRAMES), the usual count otherwise.
int64_t HudFrameCount() {
  const char* v = std::getenv("MIRO_HUD_FRAMES");
  const long n = v ? std::strtol(v, nullptr, 10) : 0;
  return n > 0 && n < 100000 ? n : 240;
}

void HudFrames(benchmark::State& state, bool withHud) {
  DrawnRuntime d;
  d.rt->LoadScene("ingameDemoScene");
  // Past the slide-in, with the digits of the first scores seen.
  for (int i = 0; i < 150; ++i) d.rt->RunFrame(1.0 / 60);
  if (!withHud) {
    for (miro::Canvas* c : d.rt->FindComponents<miro::Canvas>()) {
      if (c->renderMode == miro::Canvas::RenderMode::Overlay) c->SetEnabled(false);
    }
  }
  const uint64_t calls = d.graphics->UiDrawCalls();
  const uint64_t uploads = d.graphics->Glyphs().Uploads();
  for (auto _ : state) MeasuredFrame(*d.rt);
  const double frames = static_cast<double>(state.iterations());
  state.counters["ui_draw_calls_per_frame"] =
      static_cast<double>(d.graphics->UiDrawCalls() - calls) / frames;
  state.counters["glyph_uploads_per_frame"] =
      static_cast<double>(d.graphics->Glyphs().Uploads() - uploads) / frames;
}

void BM_FrameWithHud(benchmark::State& state) {
  HudFrames(state, true);
}
void BM_FrameWithoutHud(benchmark::State& state) {
  HudFrames(state, false);
}
BENCHMARK(BM_FrameWithHud)->Iterations(HudFrameCount())->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameWithoutHud)->Iterations(HudFrameCount())->Unit(benchmark::kMillisecond);

void BM_ScoreLabelEveryFrame(benchmark::State& state) {
  DrawnRuntime d;
  d.rt->CreateObject("camera").AddComponent<miro::Camera>();
  miro::Object& canvasObject = d.rt->CreateObject("canvas");
  canvasObject.AddComponent<miro::Canvas>().scaleWithScreen = true;
  miro::Object& o = d.rt->CreateObject("score", &canvasObject);
  o.AddComponent<miro::RectTransform>().sizeDelta = {600, 120};
  miro::Text& label = o.AddComponent<miro::Text>();
  label.fontSize = 76;
  label.outlineWidth = 4;
  // Every digit once, then a new score every frame.
  for (int i = 0; i < 10; ++i) {
    label.text = std::to_string(i);
    d.rt->RunFrame(1.0 / 60);
  }
  const uint64_t uploads = d.graphics->Glyphs().Uploads();
  const uint64_t calls = d.graphics->UiDrawCalls();
  int score = 0;
  for (auto _ : state) {
    score += 37;
    label.text = std::to_string(score);
    d.rt->RunFrame(1.0 / 60);
  }
  const double frames = static_cast<double>(state.iterations());
  state.counters["glyph_uploads_per_frame"] =
      static_cast<double>(d.graphics->Glyphs().Uploads() - uploads) / frames;
  state.counters["ui_draw_calls_per_frame"] =
      static_cast<double>(d.graphics->UiDrawCalls() - calls) / frames;
}
BENCHMARK(BM_ScoreLabelEveryFrame)->Iterations(300)->Unit(benchmark::kMicrosecond);

}  // namespace
