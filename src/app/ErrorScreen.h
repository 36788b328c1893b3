#pragma once

#include <filesystem>
#include <string>

#include "platform/runtime/Graphics.h"

/// What the window shows when bad game data stops the game: a plain page with the error, in
/// place of a black screen, until the player closes the window (or presses Escape).
class ErrorScreen final {
 public:
  /// `assets` is searched for a font first (fonts/*.ttf, *.otf); the system's sans font after.
  ErrorScreen(miro::Display& display, const std::filesystem::path& assets, std::string message);
  ~ErrorScreen();
  ErrorScreen(const ErrorScreen&) = delete;
  ErrorScreen& operator=(const ErrorScreen&) = delete;

  /// Draws the page once.
  void Draw();
  /// Handles the window's events; true once the player asked to quit.
  bool QuitRequested();

 private:
  miro::Display& display;
  std::string message;
  std::filesystem::path fontFile;
  bool ttfStarted = false;
};
