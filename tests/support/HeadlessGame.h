#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/TestRuntime.h"

namespace testing_support {

/// The real program run headless for a test, its data folder and files in a scratch folder.
class HeadlessGame {
 public:
  const std::filesystem::path& Root() const { return dir.Root(); }
  /// Runs miro-run --headless with the arguments; its exit code (what it wrote to stderr is in
  /// Errors()).
  int Run(const std::string& args);
  /// Runs it with an event log, which it returns; the run must exit with 0.
  std::vector<nlohmann::json> Events(const std::string& args);
  std::string Errors() const;
  /// Writes an input script of these lines and returns its path.
  std::string Script(const std::string& name, const std::vector<nlohmann::json>& lines);

  static std::vector<nlohmann::json> OfType(const std::vector<nlohmann::json>& events,
                                            const std::string& type);

 private:
  TempAssets dir;
};

}  // namespace testing_support
