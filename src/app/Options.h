#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Screen.h"

/// The command line of miro-run.
struct Options {
  struct FrameFile {
    uint64_t frame = 0;
    std::filesystem::path file;
  };

  bool headless = false;
  bool help = false;
  bool fullscreen = false;
  uint64_t frames = 0;  // 0: until the window closes (or for ever, headless)
  std::optional<uint64_t> seed;
  int width = 1920;
  int height = 1080;
  bool sizeGiven = false;
  miro::SafeAreaInsets safeArea;  // pixels: left, top, right, bottom
  std::optional<std::filesystem::path> dataDir;
  std::string scene = "OutGameScene";
  std::optional<std::filesystem::path> inputFile;
  std::optional<std::string> eventsFile;  // "-" is standard output
  std::vector<FrameFile> screenshots;
  std::vector<FrameFile> dumps;
  std::optional<std::filesystem::path> assetDir;
  std::string rankingServer;  // used when the setting ranking.serverUrl is not there
  // Level design.
  bool checkContent = false;
  bool listObjects = false;
  bool watch = false;
  std::optional<std::string> area;                  // the template runs start on
  std::optional<std::filesystem::path> recordFile;  // --record
  std::optional<std::filesystem::path> verifyFile;  // --verify
  std::optional<std::filesystem::path> replayFile;  // --replay
  uint32_t date = 0;                                // --date: the day, yyyymmdd (0: the clock's)
  std::vector<std::filesystem::path> raceFiles;     // --race
};

/// Throws std::invalid_argument with a message for the player when the line is wrong.
Options ParseOptions(const std::vector<std::string>& args);
const char* HelpText();
