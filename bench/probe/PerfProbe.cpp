// The measuring probe that tools/perf.sh runs under valgrind. It plays the game headless and,
// under callgrind, writes one profile part per frame, so that the script can read the cost and
// the heap allocations of every single frame. Run natively it counts draw calls.
//
//   miro-perf-probe frames [--seed N] [--frames N] [--replay FILE]
//                                                    the demo run, nothing drawn; a profile
//                                                    part "start" and then one per frame. With
//                                                    a replay (of the demo, recorded by
//                                                    miro-run --record), the run is that
//                                                    replay's input played into ingameScene:
//                                                    the taps and crafts of a player, through
//                                                    the input path, with no autopilot to set
//                                                    aside
//   miro-perf-probe startup [--size WxH]             start-up like the game, up to the end of
//                                                    the first frame of ingameScene: part
//                                                    "startup"; then its drawing: "first drawing"
//   miro-perf-probe draw [--seed N] [--frames N] [--from N] [--size WxH]
//                                                    the demo run drawn at that size: draw calls
//                                                    and texture switches per frame, as an
//                                                    accelerated renderer is sent them (batches
//                                                    of triangles), and the pictures' memory
#include <SDL.h>
#include <SDL_image.h>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <numeric>
#include <string>
#include <vector>

#include "DemoHand.h"
#include "frame/GameComponents.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/Log.h"
#include "platform/runtime/Graphics.h"
#include "platform/runtime/Runtime.h"
#include "platform/store/AtomicFile.h"
#include "replay/Replay.h"
#include "replay/RunReplays.h"

namespace {

struct Args {
  std::string mode;
  uint64_t seed = 4;
  int frames = 2400;
  int from = 600;
  int width = 1920;
  int height = 1080;
  std::string replay;
};

int Usage() {
  std::cerr << "usage: miro-perf-probe frames|startup|draw [--seed N] [--frames N] [--from N] "
               "[--size WxH] [--replay FILE]\n";
  return 2;
}

bool Parse(int argc, char** argv, Args& a) {
  if (argc < 2) return false;
  a.mode = argv[1];
  for (int i = 2; i < argc; ++i) {
    const std::string flag = argv[i];
    if (i + 1 >= argc) return false;
    const std::string value = argv[++i];
    try {
      if (flag == "--seed") {
        a.seed = std::stoull(value);
      } else if (flag == "--frames") {
        a.frames = std::stoi(value);
      } else if (flag == "--replay") {
        a.replay = value;
      } else if (flag == "--from") {
        a.from = std::stoi(value);
      } else if (flag == "--size") {
        const auto x = value.find('x');
        if (x == std::string::npos) return false;
        a.width = std::stoi(value.substr(0, x));
        a.height = std::stoi(value.substr(x + 1));
      } else {
        return false;
      }
    } catch (const std::exception&) {
      return false;
    }
  }
  return a.frames > 0 && a.width > 0 && a.height > 0;
}

/// SDL as the headless game sets it up.
struct Sdl {
  Sdl() {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SDL_Init(SDL_INIT_EVENTS | SDL_INIT_TIMER);
    IMG_Init(IMG_INIT_PNG);
  }
  ~Sdl() {
    IMG_Quit();
    SDL_Quit();
  }
};

miro::RuntimeConfig Config(const Args& a) {
  miro::RuntimeConfig config;
  config.assetRoot = MIRO_ASSET_DIR;
  config.seed = a.seed;
  return config;
}

int FramesOfReplay(const Args& a) {
  Sdl sdl;
  const auto bytes = miro::ReadWholeFile(a.replay);
  if (!bytes) {
    std::cerr << "miro-perf-probe: " << a.replay << ": no such file\n";
    return 1;
  }
  const Replay replay = DecodeReplay(*bytes);
  miro::Runtime rt(Config(a));
  rt.SetScreenSize({static_cast<float>(replay.width), static_cast<float>(replay.height)});
  RunReplays replays(rt, {.assetRoot = MIRO_ASSET_DIR, .recordFile = {}, .keepRuns = false});
  replays.PlayNext(replay);
  rt.LoadScene("ingameScene");
  CALLGRIND_DUMP_STATS_AT("start");
  for (int i = 1; i <= a.frames; ++i) {
    rt.RunFrame(1.0 / 60);
    CALLGRIND_DUMP_STATS_AT("frame");
  }
  const auto& outcome = replays.LastOutcome();
  std::printf("scene at the end: %s; the replay %s\n", rt.SceneName().c_str(),
              !outcome              ? "was still playing"
              : outcome->reproduced ? "reproduced"
                                    : "diverged");
  return outcome && !outcome->reproduced ? 1 : 0;
}

int Frames(const Args& a) {
  if (!a.replay.empty()) return FramesOfReplay(a);
  Sdl sdl;
  miro::Runtime rt(Config(a));
  rt.LoadScene("ingameDemoScene");
  DemoAutopilot* autopilot = rt.FindComponent<DemoAutopilot>();
  if (!autopilot) {
    std::cerr << "miro-perf-probe: the demo scene has no autopilot\n";
    return 1;
  }
  DemoHand hand(autopilot, [](bool) { CALLGRIND_TOGGLE_COLLECT; });
  rt.SetInputSource(&hand);
  CALLGRIND_DUMP_STATS_AT("start");
  for (int i = 1; i <= a.frames; ++i) {
    rt.RunFrame(1.0 / 60);
    CALLGRIND_DUMP_STATS_AT("frame");
  }
  std::printf("scene at the end: %s\n", rt.SceneName().c_str());
  return 0;
}

int Startup(const Args& a) {
  Sdl sdl;
  miro::Runtime rt(Config(a));
  auto display = miro::Display::OpenHeadless(a.width, a.height);
  miro::Graphics graphics(*display, miro::Runtime::Current()->AssetRoot() / "pictures");
  rt.SetScreenSize(display->Size());
  rt.LoadScene("ingameScene");
  rt.RunFrame(1.0 / 60);
  CALLGRIND_DUMP_STATS_AT("startup");
  // What the window adds: that frame drawn, every picture in it read and rasterised.
  graphics.Render(rt);
  CALLGRIND_DUMP_STATS_AT("first drawing");
  return 0;
}

int Draw(const Args& a) {
  Sdl sdl;
  miro::Runtime rt(Config(a));
  auto display = miro::Display::OpenHeadless(a.width, a.height);
  miro::Graphics graphics(*display, rt.AssetRoot() / "pictures");
  // What a phone's renderer is given: every batch one SDL_RenderGeometry call, pictures and
  // labels alike (the software renderer otherwise copies pictures one by one for their looks).
  graphics.DrawBatchesAsGeometry(true);
  rt.SetScreenSize(display->Size());
  rt.LoadScene("ingameDemoScene");
  std::vector<int> calls;
  std::vector<int> switches;
  for (int i = 1; i <= a.frames; ++i) {
    const bool drawn = i >= a.from;
    rt.SetRenderer(drawn ? &graphics : nullptr);
    rt.RunFrame(1.0 / 60);
    if (drawn && rt.SceneName() == "ingameDemoScene") {
      calls.push_back(graphics.Stats().drawCalls);
      switches.push_back(graphics.Stats().textureSwitches);
    }
  }
  if (calls.empty()) {
    std::cerr << "miro-perf-probe: no frame of the run was drawn\n";
    return 1;
  }
  auto mean = [](const std::vector<int>& v) {
    return static_cast<double>(std::accumulate(v.begin(), v.end(), 0LL)) /
           static_cast<double>(v.size());
  };
  std::printf("drawn frames: %zu\n", calls.size());
  std::printf("draw calls per frame: mean %.1f max %d\n", mean(calls),
              *std::max_element(calls.begin(), calls.end()));
  std::printf("texture switches per frame: mean %.1f max %d\n", mean(switches),
              *std::max_element(switches.begin(), switches.end()));
  for (const miro::PictureAtlas* atlas : {&graphics.Atlas(), &graphics.LargeAtlas()}) {
    std::printf("picture atlas: %zu pages of %d pixels, %zu pictures of their own, %.1f MB\n",
                atlas->PageCount(), atlas->PageSize(), atlas->OwnCount(),
                static_cast<double>(atlas->Bytes()) / (1 << 20));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Args a;
  if (!Parse(argc, argv, a)) return Usage();
  miro::Log::SetConsoleEnabled(false);
  RegisterGameComponents(miro::ComponentRegistry::Global());
  try {
    if (a.mode == "frames") return Frames(a);
    if (a.mode == "startup") return Startup(a);
    if (a.mode == "draw") return Draw(a);
  } catch (const std::exception& e) {
    std::cerr << "miro-perf-probe: " << e.what() << "\n";
    return 1;
  }
  return Usage();
}
