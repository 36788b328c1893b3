#include "app/Game.h"

#include <SDL.h>
#include <SDL_image.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <random>

#include "app/AreaWatch.h"
#include "app/Dump.h"
#include "app/ErrorScreen.h"
#include "app/FrameLoop.h"
#include "app/FramePacer.h"
#include "app/Page.h"
#include "app/ScriptedInput.h"
#include "app/SdlInput.h"
#include "frame/GameComponents.h"
#include "frame/GameEvents.h"
#include "platform/audio/MixerAudioDevice.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/ContentError.h"
#include "platform/core/EventLog.h"
#include "platform/core/Log.h"
#include "platform/runtime/Graphics.h"
#include "platform/runtime/Runtime.h"
#include "platform/runtime/WebBrowser.h"
#include "platform/store/AtomicFile.h"
#include "platform/store/Paths.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "replay/DailyRun.h"
#include "replay/Replay.h"
#include "replay/RunReplays.h"
#include "replay/Verify.h"
#include "screens/RankingBoard.h"

namespace {

// Headless frames are exactly 1/60 s each.
constexpr double kFixedFrame = 1.0 / 60.0;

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

/// The event log's file: a stream over a descriptor that keeps the reason of the write that
/// failed (a stream loses errno, and the one left over is some earlier call's).
class EventFileBuffer final : public std::streambuf {
 public:
  explicit EventFileBuffer(const std::string& path)
      : fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)),
        error(fd < 0 ? errno : 0) {}
  ~EventFileBuffer() override {
    sync();
    if (fd >= 0) ::close(fd);
  }
  EventFileBuffer(const EventFileBuffer&) = delete;
  EventFileBuffer& operator=(const EventFileBuffer&) = delete;
  bool Opened() const { return fd >= 0; }
  /// Why the last failed write failed; 0 when none has.
  int Error() const { return error; }

 protected:
  std::streamsize xsputn(const char* data, std::streamsize n) override {
    pending.append(data, static_cast<size_t>(n));
    if (pending.size() >= 1 << 16 && sync() != 0) return 0;
    return n;
  }
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) pending += traits_type::to_char_type(c);
    return c;
  }
  int sync() override {
    size_t written = 0;
    while (written < pending.size()) {
      const ssize_t n = ::write(fd, pending.data() + written, pending.size() - written);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        error = n < 0 ? errno : EIO;
        pending.clear();
        return -1;
      }
      written += static_cast<size_t>(n);
    }
    pending.clear();
    return 0;
  }

 private:
  int fd;
  int error;
  std::string pending;
};

/// Throws when the event log could not take everything written to it (a full disk).
void CheckEvents(std::ostream* out, const EventFileBuffer* file, const std::string& name) {
  if (!out) return;
  out->flush();
  if (!*out || (file && file->Error() != 0)) {
    const int why = file && file->Error() != 0 ? file->Error() : EIO;
    throw std::runtime_error("cannot write the event log " + name + ": " + std::strerror(why));
  }
}

/// A replay file to play back, read and checked.
Replay ReadReplayFile(const std::filesystem::path& file) {
  const auto bytes = miro::ReadWholeFile(file);
  if (!bytes) throw std::runtime_error(file.string() + ": no such file");
  try {
    return DecodeReplay(*bytes);
  } catch (const ReplayError& e) {
    throw std::runtime_error(file.string() + ": " + e.what());
  }
}

}  // namespace

/// Everything a run holds, in the order it is set up (and torn down in reverse).
struct GameSession::State {
  explicit State(const Options& o) : o(o) {}
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  Options o;
  std::unique_ptr<EventFileBuffer> eventBuffer;
  std::unique_ptr<std::ostream> eventFile;
  std::ostream* eventOut = nullptr;
  std::string eventName;
  std::unique_ptr<miro::EventLog> events;
  struct UnsetEvents {
    ~UnsetEvents() { miro::EventLog::SetCurrent(nullptr); }
  } unsetEvents;
  struct RemoveListener {
    int id = -1;
    ~RemoveListener() {
      if (id >= 0) miro::Log::RemoveListener(id);
    }
  } logListener;
  std::optional<ScriptedInput> script;
  std::optional<Replay> replay;  // --replay: played back in place of the title
  std::optional<SdlSession> sdl;
  std::optional<StopOnSignals> stopOnSignals;
  struct ResetOpener {
    ~ResetOpener() { miro::WebBrowser::SetOpener(nullptr); }
  } resetOpener;
  std::filesystem::path assets;
  std::unique_ptr<miro::MixerAudioDevice> soundDevice;
  std::unique_ptr<miro::Runtime> rt;
  std::unique_ptr<RunReplays> replays;
  std::unique_ptr<miro::Display> display;
  std::unique_ptr<miro::Graphics> graphics;
  std::unique_ptr<SdlInput> windowInput;

  uint64_t frame = 1;
  std::chrono::steady_clock::time_point frameStart;
  FramePacer pacer;
  /// Set once bad game data stopped the game: the error page is shown from then on (with
  /// --watch, until the files are mended).
  std::unique_ptr<ErrorScreen> errorScreen;
  /// A designer's area (--area) and its files watched (--watch, in a window).
  std::optional<AreaWatch> designer;
  AreaWatch* watch = nullptr;

  /// The event log (--events), set up first so that it sees every message.
  void OpenEventLog();
  /// The window's game plays on the sound device; without one it says so and goes on silent,
  /// with the same timing.
  void OpenSoundDevice();
  /// The window or the headless surface, its drawing, and where the runtime's input comes from.
  void OpenDisplay(int width, int height);

  std::optional<int> Run();
  std::optional<int> ShowError();
  /// Bad game data stopped the game. Headless: the error on standard error and a failing exit.
  /// In a window: the error is also shown on the screen until the player closes it (or the
  /// frames asked for run out); pictures asked for are still taken, of the error page.
  std::optional<int> ContentFailed();
  int End();
};

void GameSession::State::OpenEventLog() {
  if (o.eventsFile) {
    eventName = *o.eventsFile;
    if (*o.eventsFile == "-") {
      eventOut = &std::cout;
      events = std::make_unique<miro::EventLog>(miro::EventLog::ToStream(std::cout));
    } else {
      eventBuffer = std::make_unique<EventFileBuffer>(*o.eventsFile);
      if (!eventBuffer->Opened()) {
        throw std::runtime_error("cannot write the event log " + *o.eventsFile + ": " +
                                 std::strerror(eventBuffer->Error()));
      }
      eventFile = std::make_unique<std::ostream>(eventBuffer.get());
      eventOut = eventFile.get();
      events = std::make_unique<miro::EventLog>(miro::EventLog::ToStream(*eventFile));
    }
  }
  miro::EventLog::SetCurrent(events.get());
  logListener.id = miro::Log::AddListener([](miro::LogLevel level, const std::string& m) {
    if (level != miro::LogLevel::Debug) GameEvents::EmitLog(miro::LogLevelName(level), m);
  });
}

void GameSession::State::OpenSoundDevice() {
  std::string why;
  soundDevice = miro::MixerAudioDevice::Open(why);
  if (soundDevice) {
    miro::Log::Info("sound: " + std::string(soundDevice->Name()));
  } else {
    miro::Log::Warning("no sound device (" + why + "): the game goes on without sound");
  }
}

void GameSession::State::OpenDisplay(int width, int height) {
  const bool sized = o.sizeGiven || replay;
  display = o.headless
                ? miro::Display::OpenHeadless(width, height)
                : miro::Display::OpenWindow("Miro Run", sized ? width : 1280, sized ? height : 720);
  if (o.fullscreen) display->ToggleFullscreen();
  graphics = std::make_unique<miro::Graphics>(*display, assets / "pictures");
  rt->SetScreenSize(display->Size());
  if (o.headless) {
    if (script) rt->SetInputSource(&*script);
  } else {
    windowInput = std::make_unique<SdlInput>(*display);
    rt->SetInputSource(windowInput.get());
    rt->SetRenderer(graphics.get());
  }
}

GameSession::GameSession(const Options& o) : state(std::make_unique<State>(o)) {
  State& s = *state;
  s.OpenEventLog();
  if (o.inputFile) s.script = ScriptedInput::Load(*o.inputFile);
  // A replay to play back: its screen and its run, in place of the title.
  if (o.replayFile) s.replay = ReadReplayFile(*o.replayFile);
  if (o.date != 0) DailyRun::SetToday(o.date);
  for (const auto& file : o.raceFiles) {
    Replay raced = ReadReplayFile(file);
    if (raced.dailyDate == 0) {
      throw std::runtime_error(file.string() +
                               ": a run that is no daily run cannot be raced in one");
    }
    DailyRun::Race(std::move(raced));
  }
  const int width = s.replay && !o.sizeGiven ? s.replay->width : o.width;
  const int height = s.replay && !o.sizeGiven ? s.replay->height : o.height;

  s.sdl.emplace(o.headless);
  s.stopOnSignals.emplace();
  // A headless run has no browser: it logs the address a player would see opened.
  if (o.headless) {
    miro::WebBrowser::SetOpener([](const std::string& url) {
      miro::Log::Info("open url: " + url);
      return true;
    });
  }
  // Headless frames follow no clock: the ranking board's answers come at the next frame.
  RankingBoard::SetWaitForAnswers(o.headless, [] { return stopSignal != 0; });
  RankingBoard::SetDefaultServer(o.rankingServer);
  if (o.dataDir) miro::DataDirectory::Set(*o.dataDir);

  s.assets = AssetsFolder(o);
  RegisterGameComponents(miro::ComponentRegistry::Global());
  if (!o.headless) s.OpenSoundDevice();
  miro::RuntimeConfig config;
  config.audioDevice = s.soundDevice.get();
  config.soundStillArriving = PageStillFetching;
  config.assetRoot = s.assets;
  config.seed = o.seed ? *o.seed : std::random_device{}();
  s.rt = std::make_unique<miro::Runtime>(config);
  miro::Runtime& rt = *s.rt;
  rt.onSceneLoaded = [](const std::string& name) { GameEvents::EmitScene(name); };
  rt.onTimeScaleChanged = [](float value) { GameEvents::EmitTimeScale(value); };
  rt.Ui().onClick = [](miro::Button& b) { GameEvents::EmitUiClick(miro::PathOf(b.GetObject())); };
  rt.SetSafeArea(o.safeArea);
  s.replays = std::make_unique<RunReplays>(
      rt,
      RunReplays::Settings{.assetRoot = s.assets, .recordFile = o.recordFile, .keepRuns = true});
  if (s.replay) s.replays->PlayNext(*s.replay);

  s.OpenDisplay(width, height);

  if (o.area || o.watch) s.designer.emplace(s.assets, o.area.value_or(""));
  if (o.watch) s.watch = &*s.designer;
  rt.LoadScene(s.replay ? std::string(GameDefine::InGameSceneName) : o.scene);
  if (s.designer) s.designer->Apply(rt);
  s.frameStart = std::chrono::steady_clock::now();
}

GameSession::~GameSession() = default;

std::optional<int> GameSession::Frame() {
  return state->errorScreen ? state->ShowError() : state->Run();
}

std::optional<std::chrono::steady_clock::time_point> GameSession::NextFrameDue() {
  State& s = *state;
  if (s.o.headless) return std::nullopt;
  if (s.errorScreen) return std::chrono::steady_clock::now() + std::chrono::milliseconds(1000 / 30);
  // With no target set, the window runs at 60 frames a second, as phones do by default.
  const int fps = s.rt->TargetFrameRate() > 0 ? s.rt->TargetFrameRate() : 60;
  return s.pacer.Next(s.frameStart, fps);
}

size_t GameSession::PictureBytes() const {
  return state->graphics->Atlas().Bytes() + state->graphics->LargeAtlas().Bytes();
}

std::optional<int> GameSession::State::Run() {
  if (frame == 1 && rt->ContentFailure()) return ContentFailed();  // the first scene's
  if (o.frames != 0 && frame > o.frames) return End();
  if (o.headless) {
    // Headless frames draw only when a picture of them is wanted.
    rt->SetRenderer(DueAt(o.screenshots, frame) ? graphics.get() : nullptr);
    rt->RunFrame(kFixedFrame);
    if (designer) designer->Apply(*rt);
    if (rt->ContentFailure()) return ContentFailed();
  } else {
    frameStart = std::chrono::steady_clock::now();
    // With no target set, the window runs at 60 frames a second, as phones do by default.
    // Each frame is one period of game time, as headless, whatever the clock says (a late
    // frame slows the game down for a moment): so a window's run replays exactly.
    const int fps = rt->TargetFrameRate() > 0 ? rt->TargetFrameRate() : 60;
    // A replay playing keeps the screen it was played on.
    if (!replays->Playing()) {
      rt->SetScreenSize(display->Size());
      rt->SetDeviceOrientation(windowInput->Orientation());
      if (const auto area = PageSafeArea(display->Size())) rt->SetSafeArea(*area);
    }
    rt->RunFrame(1.0 / fps);
    if (watch && watch->Poll()) watch->Restart(*rt);
    if (designer) designer->Apply(*rt);
    if (rt->ContentFailure()) return ContentFailed();
    if (windowInput->QuitRequested()) return End();
  }
  for (const auto& shot : o.screenshots) {
    if (shot.frame == frame && !graphics->SaveScreenshot(shot.file)) {
      throw std::runtime_error("cannot write the screenshot " + shot.file.string());
    }
  }
  SaveDumps(o, *rt, frame);
  CheckEvents(eventOut, eventBuffer.get(), eventName);
  // A page is closed by its browser, not by the game: there a quit asked for is not taken.
  if (rt->QuitRequested() && !RunsInPage()) {
    miro::Log::Info("quit by the player at the end of frame " + std::to_string(frame));
    return End();
  }
  if (stopSignal != 0) {
    miro::Log::Info(std::string("stopped by ") + (stopSignal == SIGINT ? "SIGINT" : "SIGTERM") +
                    " at the end of frame " + std::to_string(frame));
    return End();
  }
  // A replay played back headless ends with it, unless told how many frames to run.
  if (replay && o.headless && o.frames == 0 && replays->PlayDone()) return End();
  ++frame;
  return std::nullopt;
}

int GameSession::State::End() {
  // A run still going is kept (and written to --record) as unfinished.
  replays->Stop();
  if (eventOut) eventOut->flush();
  CheckEvents(eventOut, eventBuffer.get(), eventName);
  return 0;
}

std::optional<int> GameSession::State::ContentFailed() {
  std::cerr << "miro-run: bad game data: " << *rt->ContentFailure() << "\n";
  if (o.headless) return 1;
  errorScreen = std::make_unique<ErrorScreen>(*display, assets, *rt->ContentFailure());
  return ShowError();
}

std::optional<int> GameSession::State::ShowError() {
  if (o.frames != 0 && frame > o.frames) return 1;
  errorScreen->Draw();
  for (const auto& shot : o.screenshots) {
    if (shot.frame == frame) graphics->SaveScreenshot(shot.file);
  }
  if (errorScreen->QuitRequested()) return 1;
  ++frame;
  // Watched files mended: the run starts again on them; still bad: the page says what now.
  if (watch && watch->Poll()) {
    watch->Restart(*rt);
    if (!rt->ContentFailure()) {
      errorScreen.reset();
    } else {
      std::cerr << "miro-run: bad game data: " << *rt->ContentFailure() << "\n";
      errorScreen = std::make_unique<ErrorScreen>(*display, assets, *rt->ContentFailure());
    }
  }
  return std::nullopt;
}

std::filesystem::path AssetsFolder(const Options& o) {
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
    report = VerifyReplay(*bytes, AssetsFolder(o));
    miro::Log::SetConsoleEnabled(true);
  } else {
    report.error = error;
  }
  std::cout << report.Json() << std::endl;
  return report.Holds() ? 0 : 1;
}

int RunGame(const Options& options) {
  return RunFrames(std::make_unique<GameSession>(options));
}

int ReportFailures(const std::function<int()>& body) {
  try {
    return body();
  } catch (const miro::ContentError& e) {
    std::cerr << "miro-run: bad game data: " << e.what() << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "miro-run: " << e.what() << "\n";
    return 1;
  }
}
