#include "replay/RunReplays.h"

#include "frame/GameDefine.h"
#include "frame/KaloSceneManager.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/runtime/Runtime.h"
#include "platform/store/AtomicFile.h"
#include "platform/store/ContentHash.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "replay/DailyRun.h"
#include "replay/Ghost.h"
#include "replay/ReplayStore.h"
#include "replay/RunState.h"

#ifndef MIRO_GAME_VERSION
#define MIRO_GAME_VERSION "dev"
#endif

namespace {

RunReplays* current = nullptr;

bool IsRunScene(const std::string& scene) {
  return scene == GameDefine::InGameSceneName || scene == GameDefine::InGameDemoSceneName;
}

/// The button the frame's press went down on, by its path, or "".
std::string PressedButton(const miro::Input& input, const miro::EventSystem& ui) {
  miro::Object* under = input.PointerDown() ? ui.UnderPress() : nullptr;
  miro::Button* button = under ? miro::EventSystem::ButtonOf(*under) : nullptr;
  return button ? miro::PathOf(button->GetObject()) : "";
}

std::vector<std::string> ClickedButtons(const miro::EventSystem& ui) {
  std::vector<std::string> paths;
  for (const auto& b : ui.ClickedThisFrame()) {
    if (const miro::Button* button = b.Get()) paths.push_back(miro::PathOf(button->GetObject()));
  }
  return paths;
}

/// Whether a frame's input is worth keeping: it holds something, or the pointer's or the
/// focus's lasting state changed since the last kept frame.
bool Eventful(const Replay::Frame& f, const miro::InputFrame& last) {
  const miro::InputFrame& in = f.input;
  return in.pointerDown || in.pointerUp || in.rightDown || in.focusLost || !in.keys.empty() ||
         !in.text.empty() || !f.pressed.empty() || !f.clicked.empty() || f.screen ||
         in.pointerHeld != last.pointerHeld || in.focused != last.focused ||
         (in.pointerHeld && in.pointer != last.pointer);
}

ReplayScreen ScreenOf(const miro::Runtime& rt) {
  return {static_cast<int>(rt.ScreenSize().x), static_cast<int>(rt.ScreenSize().y),
          rt.DeviceOrientation()};
}

}  // namespace

/// The run being recorded or played.
struct RunReplays::Run {
  uint64_t base = 0;              // the runtime's frame after which the run's frame 1 comes
  double start = 0;               // the game time when it began
  uint32_t frame = 0;             // frames of it so far
  Replay replay;                  // what is recorded (unused while playing)
  miro::InputFrame last;          // the last input kept
  ReplayScreen screen;            // the screen it is played on now
  miro::SafeAreaInsets safeArea;  // while playing: the runtime's own, given back at the end
  size_t nextInput = 0;           // while playing: the next recorded frame of input
  Outcome outcome;                // while playing: what differed so far
  bool watched = false;           // while playing: watched from the result, left by a tap
  bool leave = false;             // while watched: the player tapped or pressed Escape
  bool leaving = false;           // and the run is being left for the title
  std::vector<Replay> ghosts;     // runs to show beside it, from its first frame
  /// A daily run: where the player's own generator stood before it, to go on from after it.
  std::optional<std::pair<uint64_t, uint64_t>> resume;
};

/// Puts a replay's input in place of the player's. The player's own input source is still
/// polled (a window's events: its closing, its focus), into input of its own that goes nowhere.
class RunReplays::PlayedInput final : public miro::InputSource {
 public:
  PlayedInput(miro::Runtime& runtime, const Replay& replay, Run& run, miro::InputSource* live)
      : runtime(runtime), replay(replay), run(run), live(live) {}
  void Poll(miro::Input& input, uint64_t frame) override {
    if (live) {
      own.BeginFrame();
      live->Poll(own, frame);
      if (run.watched && (own.PointerDown() || own.KeyDown("Escape"))) run.leave = true;
    }
    const uint64_t f = frame - run.base;
    while (run.nextInput < replay.inputs.size() && replay.inputs[run.nextInput].frame < f)
      ++run.nextInput;
    if (run.nextInput < replay.inputs.size() && replay.inputs[run.nextInput].frame == f) {
      const Replay::Frame& kept = replay.inputs[run.nextInput];
      input.Restore(kept.input);
      if (kept.screen) run.screen = *kept.screen;
    }
    // The screen is the recorded one, whatever the window's is.
    runtime.SetScreenSize(
        {static_cast<float>(run.screen.width), static_cast<float>(run.screen.height)});
    runtime.SetDeviceOrientation(run.screen.orientation);
  }
  miro::InputSource* Live() const { return live; }

 private:
  miro::Runtime& runtime;
  const Replay& replay;
  Run& run;
  miro::InputSource* live;
  miro::Input own;
};

RunReplays::RunReplays(miro::Runtime& rt, Settings s) : runtime(rt), settings(std::move(s)) {
  current = this;
  rt.onSceneLoading = [this](const std::string& scene) { begin(scene); };
  rt.onInputRead = [this](miro::Input& in) { input(in); };
  rt.onFrameEnd = [this] { frameEnd(); };
}

RunReplays::~RunReplays() {
  runtime.onSceneLoading = nullptr;
  runtime.onInputRead = nullptr;
  runtime.onFrameEnd = nullptr;
  if (playedInput && runtime.GetInputSource() == playedInput.get())
    runtime.SetInputSource(playedInput->Live());
  if (current == this) current = nullptr;
}

RunReplays* RunReplays::Current() {
  return current;
}

const char* RunReplays::GameVersion() {
  return MIRO_GAME_VERSION;
}

void RunReplays::PlayNext(Replay replay, bool watched) {
  queued = std::move(replay);
  queuedWatched = watched;
  done.reset();
}

void RunReplays::DailyNext(uint32_t date, std::vector<Replay> ghosts) {
  dailyQueued = date;
  ghostsQueued = std::move(ghosts);
}

std::optional<miro::Vec2> RunReplays::PlayingScreen() const {
  const std::optional<Replay>& r = playing ? playing : queued;
  if (!r) return std::nullopt;
  return miro::Vec2{static_cast<float>(r->width), static_cast<float>(r->height)};
}

const std::array<uint8_t, 32>& RunReplays::contentHash() {
  if (!content) content = miro::ContentHash(settings.assetRoot);
  return *content;
}

void RunReplays::begin(const std::string& scene) {
  // The scene of a run being recorded or played is left: the run ends here, unfinished.
  if (run) {
    if (playing) {
      differ(run->frame + 1, "the run's scene was left before its last frame");
      endPlay(false);
    } else {
      finish(false);
    }
  }
  if (!IsRunScene(scene)) return;
  run = std::make_unique<Run>();
  run->base = runtime.FrameCount();
  run->start = runtime.GameTime();
  miro::Random& random = runtime.GetRandom();
  if (queued) {
    playing = std::move(queued);
    queued.reset();
    run->watched = queuedWatched;
    random.Reseed(playing->seed);
    random.Skip(playing->draws);
    run->screen = {playing->width, playing->height, playing->orientation};
    run->safeArea = runtime.SafeArea();
    runtime.SetSafeArea(playing->safeArea);
    runtime.SetScreenSize(
        {static_cast<float>(playing->width), static_cast<float>(playing->height)});
    runtime.SetDeviceOrientation(playing->orientation);
    // What the title handed the run, as it was handed when recorded.
    auto handed = std::make_shared<InGameToTakeOverData>();
    handed->firstRun = playing->firstRun;
    handed->playedBack = true;
    SceneTakeOverData::GetInstance().SetInGameToTakeOverData(std::move(handed));
    playedInput = std::make_unique<PlayedInput>(runtime, *playing, *run, runtime.GetInputSource());
    runtime.SetInputSource(playedInput.get());
    return;
  }
  lastPlayedBack = false;
  Replay& r = run->replay;
  // The day's course is everyone's: its seed, nothing drawn before it.
  if (dailyQueued) {
    run->resume = {random.Seed(), random.Draws()};
    random.Reseed(DailyRun::Seed(*dailyQueued));
    r.dailyDate = *dailyQueued;
    dailyQueued.reset();
    run->ghosts = std::move(ghostsQueued);
    ghostsQueued.clear();
  }
  const InGameToTakeOverData* handed = SceneTakeOverData::GetInstance().InGameData();
  r.firstRun = handed && handed->firstRun;
  r.gameVersion = GameVersion();
  r.seed = random.Seed();
  r.draws = random.Draws();
  run->screen = ScreenOf(runtime);
  r.width = run->screen.width;
  r.height = run->screen.height;
  r.orientation = run->screen.orientation;
  r.safeArea = runtime.SafeArea();
}

void RunReplays::input(miro::Input& in) {
  if (!run) return;
  run->frame = static_cast<uint32_t>(runtime.FrameCount() - run->base);
  const miro::EventSystem& ui = runtime.Ui();
  Replay::Frame f;
  f.frame = run->frame;
  // The buttons it hit, by name (a frame without a press or a click hit none).
  if (in.PointerDown() || !ui.ClickedThisFrame().empty()) {
    f.pressed = PressedButton(in, ui);
    f.clicked = ClickedButtons(ui);
  }
  if (playing && run->leave && !run->leaving) {
    // A watched replay is left for the title at the player's tap.
    run->leaving = true;
    SceneTakeOverData::GetInstance().SetResultToTakeOverData(nullptr);
    if (KaloSceneManager* scenes = KaloSceneManager::GetInstance()) scenes->TransitionOutGame();
  }
  if (playing) {
    // What this frame's press and clicks hit must be what they hit when it was recorded.
    const auto& inputs = playing->inputs;
    const Replay::Frame* kept =
        run->nextInput < inputs.size() && inputs[run->nextInput].frame == f.frame
            ? &inputs[run->nextInput]
            : nullptr;
    const std::string& recordedPressed = kept ? kept->pressed : f.pressed;
    if (kept ? f.pressed != kept->pressed : !f.pressed.empty())
      differ(f.frame, "the press went down on \"" + f.pressed + "\", when recorded on \"" +
                          (kept ? recordedPressed : "") + "\"");
    if (kept ? f.clicked != kept->clicked : !f.clicked.empty())
      differ(f.frame, "other buttons were clicked than recorded");
    return;
  }
  if (run->frame == 1) {
    run->replay.track.push_back(RunState::RunnerPlace());
    // The runner's own best of the day first, the others in another tint.
    miro::Color tint{0.5f, 0.8f, 1, 0.75f};
    for (const Replay& ghost : run->ghosts) {
      Ghost::Spawn(ghost.track, tint);
      tint = {1, 0.8f, 0.3f, 0.75f};
    }
  }
  f.input = in.Capture();
  if (const ReplayScreen now = ScreenOf(runtime); now != run->screen) {
    f.screen = now;
    run->screen = now;
  }
  if (f.frame == 1 || Eventful(f, run->last)) {
    run->last = f.input;
    run->replay.inputs.push_back(std::move(f));
  }
}

void RunReplays::frameEnd() {
  if (!run || run->frame == 0) return;
  const uint32_t f = run->frame;
  if (f % Replay::kHashEvery == 0) {
    const uint32_t hash = RunState::Hash(run->start);
    if (!playing) {
      run->replay.hashes.push_back(hash);
    } else if (f / Replay::kHashEvery <= playing->hashes.size() &&
               playing->hashes[f / Replay::kHashEvery - 1] != hash) {
      differ(f, "the state");
    }
  }
  if (!playing && f % Replay::kTrackEvery == 0)
    run->replay.track.push_back(RunState::RunnerPlace());
  const bool over = RunState::IsOver();
  if (!playing) {
    if (over) finish(true);
  } else if (over || f >= playing->frames) {
    endPlay(over);
  }
}

void RunReplays::finish(bool finished) {
  Replay r = std::move(run->replay);
  r.frames = run->frame;
  r.finished = finished;
  r.result = RunState::Result();
  r.finalHash = RunState::Hash(run->start);
  // After the day's course the player's own generator goes on where it was: the runs after a
  // daily run are no more everyone's than the ones before it.
  if (run->resume) {
    runtime.GetRandom().Reseed(run->resume->first);
    runtime.GetRandom().Skip(run->resume->second);
  }
  run.reset();
  if (r.frames == 0) return;  // left before its first frame: nothing was played
  r.contentHash = contentHash();
  if (settings.recordFile) {
    try {
      miro::WriteFileAtomically(*settings.recordFile, EncodeReplay(r));
    } catch (const std::exception& e) {
      throw std::runtime_error(std::string("cannot write the replay: ") + e.what());
    }
  }
  if (finished && settings.keepRuns) ReplayStore::Keep(r);
  lastRecorded = std::move(r);
}

void RunReplays::differ(uint32_t frame, std::string what) {
  Outcome& o = run->outcome;
  if (o.firstDifferentFrame != 0) return;
  o.firstDifferentFrame = frame;
  o.difference = std::move(what);
}

void RunReplays::endPlay(bool ended) {
  const Replay& r = *playing;
  const uint32_t f = run->frame;
  if (ended && f < r.frames) {
    differ(f, "the run ended before its last frame");
  } else if (ended != r.finished) {
    differ(f, ended ? "the run ended where it was recorded going on"
                    : "the run did not end at its last frame");
  } else if (RunState::Hash(run->start) != r.finalHash) {
    differ(f, "the state");
  }
  Outcome o = std::move(run->outcome);
  o.frames = f;
  o.ended = ended;
  o.result = RunState::Result();
  if (ResultValues(o.result) != ResultValues(r.result) && o.firstDifferentFrame == 0) {
    o.firstDifferentFrame = f;
    o.difference = "the result is not the one recorded";
  }
  o.reproduced = o.firstDifferentFrame == 0;
  done = std::move(o);
  // A replay watched from the result comes back to the title (its result was seen).
  if (run->watched) SceneTakeOverData::GetInstance().SetResultToTakeOverData(nullptr);
  lastPlayedBack = true;
  runtime.SetSafeArea(run->safeArea);
  if (runtime.GetInputSource() == playedInput.get()) runtime.SetInputSource(playedInput->Live());
  playedInput.reset();
  playing.reset();
  run.reset();
}

void RunReplays::Stop() {
  if (run && !playing) finish(false);
}
