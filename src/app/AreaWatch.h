#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/core/Handle.h"

class AreaManager;
namespace miro {
class Runtime;
}

/// The area a designer plays. With `--area`, every run plays it right after a short run-up on
/// the start area (it is in view from the run's first frame). With `--watch`, when the content
/// a designer edits changes (maps, tilesets and object templates under maps/, templates, data
/// assets), the run starts again on the area the change is about, read afresh, so that what
/// was saved in the editor shows within a second.
class AreaWatch final {
 public:
  AreaWatch(std::filesystem::path assets, std::string area);

  /// Once a frame: a run that has just begun gets the area next. A template that cannot be read
  /// is reported as the content's failure.
  void Apply(miro::Runtime& runtime);

  /// Looks at the files (at most every quarter second): true when some changed since the last
  /// look. Changes are collected until Restart.
  bool Poll();
  /// Reads the content again and starts the run again on the area of the changed files (their
  /// template, or the template of their map), or else on the area in play; out of a run the
  /// scene is only loaded again. Reports problems as the loading does.
  void Restart(miro::Runtime& runtime);

 private:
  std::map<std::filesystem::path, std::filesystem::file_time_type> scan() const;

  std::filesystem::path assets;
  std::string area;
  miro::Handle<AreaManager> appliedTo;  // the run's streamer the area was given to
  std::map<std::filesystem::path, std::filesystem::file_time_type> seen;
  std::vector<std::filesystem::path> changed;
  std::chrono::steady_clock::time_point lastLook;
};
