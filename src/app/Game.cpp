#include "app/Game.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <random>
#include <thread>

#include "app/Dump.h"
#include "app/ErrorScreen.h"
#include "app/FramePacer.h"
#include "app/ScriptedInput.h"
#include "app/SdlInput.h"
#include "frame/GameComponents.h"
#include "frame/GameEvents.h"
#include "platform/audio/MixerAudioDevice.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/ContentError.h"
#include "platform/core/EventLog.h"
#include "platform/core/Log.h"
#include "platform/render/Graphics.h"
#include "platform/runtime/Runtime.h"
#include "platform/runtime/WebBrowser.h"
#include "platform/store/AtomicFile.h"
#include "platform/store/Paths.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "replay/Replay.h"
#include "replay/RunReplays.h"
#include "replay/Verify.h"
#include "screens/RankingBoard.h"

namespace {

constexpr double kHeadlessFrame = 1.0 / 60.0;

// SIGINT or SIGTERM: the run stops at the end of the frame it is in.
volatile std::sig_atomic_t stopSignal = 0;

extern "C" void RequestStop(int signal) {
  stopSignal = signal;
}

/// Replaces the handlers SDL sets (which only queue a quit event, never read headless) for the
/// length of the run.
struct StopOnSignals {
  struct sigaction oldInt {
  }, oldTerm{};
  StopOnSignals() {
    stopSignal = 0;
    struct sigaction action {};
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &oldInt);
    sigaction(SIGTERM, &action, &oldTerm);
  }
  ~StopOnSignals() {
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGTERM, &oldTerm, nullptr);
  }
  StopOnSignals(const StopOnSignals&) = delete;
  StopOnSignals& operator=(const StopOnSignals&) = delete;
};

/// SDL set-up and tear-down around the run; the dummy drivers in headless mode.
struct SdlSession {
  explicit SdlSession(bool headless) {
    if (headless) {
      // No sound device is ever opened headless (the runtime plays on its silent one).
      SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
      setenv("SDL_VIDEODRIVER", "dummy", 1);
    }
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    if (SDL_Init(SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
      throw std::runtime_error(std::string("cannot start SDL: ") + SDL_GetError());
    }
    IMG_Init(IMG_INIT_PNG);
  }
  ~SdlSession() {
    IMG_Quit();
    SDL_Quit();
  }
};

/// Frames at which something is to be saved.
template <class T>
bool DueAt(const std::vector<T>& list, uint64_t frame) {
  for (const T& f : list) {
    if (f.frame == frame) return true;
  }
  return false;
}

/// Throws std::runtime_error naming the file when a dump cannot be written whole.
void SaveDumps(const Options& o, const miro::Runtime& rt, uint64_t frame) {
  for (const auto& d : o.dumps) {
    if (d.frame != frame) continue;
    try {
      miro::WriteWholeFile(d.file, DumpObjects(rt).dump(2) + "\n");
    } catch (const std::exception& e) {
      throw std::runtime_error(std::string("cannot write the dump: ") + e.what());
    }
  }
}

/// Throws when the event log could not take everything written to it (a full disk).
void CheckEvents(std::ostream* out, const std::string& name) {
  if (out && !*out) {
    throw std::runtime_error("cannot write the event log " + name + ": " + std::strerror(errno));
  }
}

/// Bad game data stopped the game. Headless: the error on standard error and a failing exit.
/// In a window: the error is also shown on the screen until the player closes it (or the
/// frames asked for run out); pictures asked for are still taken, of the error page.
int ContentFailed(const Options& o, miro::Display& display, miro::Graphics& graphics,
                  const std::filesystem::path& assets, const std::string& message, uint64_t frame) {
  std::cerr << "miro-run: bad game data: " << message << "\n";
  if (o.headless) return 1;
  ErrorScreen screen(display, assets, message);
  for (; o.frames == 0 || frame <= o.frames; ++frame) {
    screen.Draw();
    for (const auto& s : o.screenshots) {
      if (s.frame == frame) graphics.SaveScreenshot(s.file);
    }
    if (screen.QuitRequested()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1000 / 30));
  }
  return 1;
}

}  // namespace

std::filesystem::path FindAssets(const Options& o) {
  if (o.assetDir) return *o.assetDir;
  const std::filesystem::path built = MIRO_ASSET_DIR;
  if (std::filesystem::exists(built / "settings" / "project.json")) return built;
  if (char* base = SDL_GetBasePath()) {
    std::filesystem::path beside = std::filesystem::path(base) / "assets";
    SDL_free(base);
    if (std::filesystem::exists(beside)) return beside;
  }
  return "assets";
}

int VerifyGame(const Options& o) {
  std::optional<std::string> bytes;
  std::string error;
  try {
    bytes = miro::ReadWholeFile(*o.verifyFile);
    if (!bytes) error = o.verifyFile->string() + ": no such file";
  } catch (const std::exception& e) {
    error = e.what();
  }
  VerifyReport report;
  if (bytes) {
    SdlSession sdl(true);
    // Only the line of findings goes out: the run's own messages are not the verifier's.
    miro::Log::SetConsoleEnabled(false);
    RegisterGameComponents(miro::ComponentRegistry::Global());
    report = VerifyReplay(*bytes, FindAssets(o));
    miro::Log::SetConsoleEnabled(true);
  } else {
    report.error = error;
  }
  std::cout << report.Json() << std::endl;
  return report.Holds() ? 0 : 1;
}

int RunGame(const Options& o) {
  // The event log first, so that it sees every message.
  std::ofstream eventFile;
  std::ostream* eventOut = nullptr;
  std::unique_ptr<miro::EventLog> events;
  if (o.eventsFile) {
    if (*o.eventsFile == "-") {
      eventOut = &std::cout;
      events = std::make_unique<miro::EventLog>(miro::EventLog::ToStream(std::cout));
    } else {
      eventFile.open(*o.eventsFile);
      if (!eventFile) {
        std::cerr << "miro-run: cannot write the event log " << *o.eventsFile << "\n";
        return 1;
      }
      eventOut = &eventFile;
      events = std::make_unique<miro::EventLog>(miro::EventLog::ToStream(eventFile));
    }
  }
  const std::string eventName = o.eventsFile ? *o.eventsFile : "";
  miro::EventLog::SetCurrent(events.get());
  struct Unset {
    ~Unset() { miro::EventLog::SetCurrent(nullptr); }
  } unsetEvents;
  const int logListener = miro::Log::AddListener([](miro::LogLevel level, const std::string& m) {
    if (level != miro::LogLevel::Debug) GameEvents::EmitLog(miro::LogLevelName(level), m);
  });
  struct RemoveListener {
    int id;
    ~RemoveListener() { miro::Log::RemoveListener(id); }
  } removeListener{logListener};

  std::optional<ScriptedInput> script;
  if (o.inputFile) script = ScriptedInput::Load(*o.inputFile);
  // A replay to play back: its screen and its run, in place of the title.
  std::optional<Replay> replay;
  if (o.replayFile) {
    const auto bytes = miro::ReadWholeFile(*o.replayFile);
    if (!bytes) throw std::runtime_error(o.replayFile->string() + ": no such file");
    try {
      replay = DecodeReplay(*bytes);
    } catch (const ReplayError& e) {
      throw std::runtime_error(o.replayFile->string() + ": " + e.what());
    }
  }
  const int width = replay && !o.sizeGiven ? replay->width : o.width;
  const int height = replay && !o.sizeGiven ? replay->height : o.height;

  SdlSession sdl(o.headless);
  const StopOnSignals stopOnSignals;
  // A headless run has no browser: it logs the address a player would see opened.
  if (o.headless) {
    miro::WebBrowser::SetOpener([](const std::string& url) {
      miro::Log::Info("open url: " + url);
      return true;
    });
  }
  struct ResetOpener {
    ~ResetOpener() { miro::WebBrowser::SetOpener(nullptr); }
  } resetOpener;
  // Headless frames follow no clock: the ranking board's answers come at the next frame.
  RankingBoard::SetWaitForAnswers(o.headless, [] { return stopSignal != 0; });
  if (o.dataDir) miro::DataDirectory::Set(*o.dataDir);

  const std::filesystem::path assets = FindAssets(o);
  RegisterGameComponents(miro::ComponentRegistry::Global());
  // The window's game plays on the sound device; without one it says so and goes on silent,
  // with the same timing.
  std::unique_ptr<miro::MixerAudioDevice> soundDevice;
  if (!o.headless) {
    std::string why;
    soundDevice = miro::MixerAudioDevice::Open(why);
    if (soundDevice) {
      miro::Log::Info("sound: " + std::string(soundDevice->Name()));
    } else {
      miro::Log::Warning("no sound device (" + why + "): the game goes on without sound");
    }
  }
  miro::RuntimeConfig config;
  config.audioDevice = soundDevice.get();
  config.assetRoot = assets;
  config.seed = o.seed ? *o.seed : std::random_device{}();
  miro::Runtime rt(config);
  rt.onSceneLoaded = [](const std::string& name) { GameEvents::EmitScene(name); };
  rt.onTimeScaleChanged = [](float value) { GameEvents::EmitTimeScale(value); };
  rt.Ui().onClick = [](miro::Button& b) { GameEvents::EmitUiClick(miro::PathOf(b.GetObject())); };
  rt.SetSafeArea(o.safeArea);
  RunReplays replays(rt, {.assetRoot = assets, .recordFile = o.recordFile, .keepRuns = true});
  if (replay) replays.PlayNext(*replay);

  std::unique_ptr<miro::Display> display =
      o.headless ? miro::Display::OpenHeadless(width, height)
                 : miro::Display::OpenWindow("Miro Run", o.sizeGiven || replay ? width : 1280,
                                             o.sizeGiven || replay ? height : 720);
  if (o.fullscreen) display->ToggleFullscreen();
  miro::Graphics graphics(*display, assets / "pictures");
  rt.SetScreenSize(display->Size());

  std::unique_ptr<SdlInput> windowInput;
  if (o.headless) {
    if (script) rt.SetInputSource(&*script);
  } else {
    windowInput = std::make_unique<SdlInput>(*display);
    rt.SetInputSource(windowInput.get());
    rt.SetRenderer(&graphics);
  }

  rt.LoadScene(replay ? std::string(GameDefine::InGameSceneName) : o.scene);
  if (rt.ContentFailure())
    return ContentFailed(o, *display, graphics, assets, *rt.ContentFailure(), 1);

  using Clock = std::chrono::steady_clock;
  FramePacer pacer;
  for (uint64_t frame = 1; o.frames == 0 || frame <= o.frames; ++frame) {
    if (o.headless) {
      // Headless frames draw only when a picture of them is wanted.
      rt.SetRenderer(DueAt(o.screenshots, frame) ? &graphics : nullptr);
      rt.RunFrame(kHeadlessFrame);
      if (rt.ContentFailure())
        return ContentFailed(o, *display, graphics, assets, *rt.ContentFailure(), frame);
    } else {
      const auto now = Clock::now();
      // With no target set, the window runs at 60 frames a second, as phones do by default.
      // Each frame is one period of game time, as headless, whatever the clock says (a late
      // frame slows the game down for a moment): so a window's run replays exactly.
      const int fps = rt.TargetFrameRate() > 0 ? rt.TargetFrameRate() : 60;
      // A replay playing keeps the screen it was played on.
      if (!replays.Playing()) {
        rt.SetScreenSize(display->Size());
        rt.SetDeviceOrientation(windowInput->Orientation());
      }
      rt.RunFrame(1.0 / fps);
      if (rt.ContentFailure())
        return ContentFailed(o, *display, graphics, assets, *rt.ContentFailure(), frame);
      if (windowInput->QuitRequested()) break;
      std::this_thread::sleep_until(pacer.Next(now, fps));
    }
    for (const auto& s : o.screenshots) {
      if (s.frame == frame && !graphics.SaveScreenshot(s.file)) {
        throw std::runtime_error("cannot write the screenshot " + s.file.string());
      }
    }
    SaveDumps(o, rt, frame);
    CheckEvents(eventOut, eventName);
    if (rt.QuitRequested()) {
      miro::Log::Info("quit by the player at the end of frame " + std::to_string(frame));
      break;
    }
    if (stopSignal != 0) {
      miro::Log::Info(std::string("stopped by ") + (stopSignal == SIGINT ? "SIGINT" : "SIGTERM") +
                      " at the end of frame " + std::to_string(frame));
      break;
    }
    // A replay played back headless ends with it, unless told how many frames to run.
    if (replay && o.headless && o.frames == 0 && replays.PlayDone()) break;
  }
  // A run still going is kept (and written to --record) as unfinished.
  replays.Stop();
  if (eventOut) eventOut->flush();
  CheckEvents(eventOut, eventName);
  return 0;
}
