#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "app/Options.h"

/// One run of the program, as the options say, in a window or headless: set up when made,
/// then driven one frame at a time by the platform's frame loop (app/FrameLoop.h).
class GameSession final {
 public:
  /// Sets everything up and loads the first scene. Throws std::runtime_error (and
  /// miro::ContentError) when the run cannot start.
  explicit GameSession(const Options& options);
  ~GameSession();
  GameSession(const GameSession&) = delete;
  GameSession& operator=(const GameSession&) = delete;

  /// Runs one frame (or, after bad game data stopped the game, shows the error page once).
  /// Returns the exit code once the run is over: its frames ran out, the window closed, a
  /// signal stopped it, or bad game data stopped a headless run.
  std::optional<int> Frame();
  /// When the next frame is due: none headless (frames run as fast as the CPU allows), the
  /// target frame rate's next deadline in a window.
  std::optional<std::chrono::steady_clock::time_point> NextFrameDue();
  /// Bytes of texture memory the pictures hold now (the picture atlas's pages and textures).
  size_t PictureBytes() const;

 private:
  struct State;
  std::unique_ptr<State> state;
};

/// Runs the program for the options: the session's frames on the platform's loop. Returns the
/// exit code (in a browser, at once: the page's frames go on after it).
int RunGame(const Options& options);

/// Runs body and turns what it throws into the program's message on standard error and exit
/// code 1 (bad game data is said to be so).
int ReportFailures(const std::function<int()>& body);

/// The assets folder the options name, or the one the game was built with, or one beside it.
std::filesystem::path AssetsFolder(const Options& options);

/// Re-plays the replay of --verify headless and prints what it found (one JSON line). Returns
/// 0 when it reproduced and its result is the one claimed, 1 otherwise.
int VerifyGame(const Options& options);
