#pragma once

#include <filesystem>
#include <optional>
#include <vector>

/// Two small directory helpers.
struct DirectoryUtility final {
  /// Creates the directory with any missing parents and returns it; when it already exists,
  /// does nothing and returns none.
  static std::optional<std::filesystem::path> SafeCreateDirectory(
      const std::filesystem::path& path);
  /// The paths of all files under the path, subdirectories included.
  static std::vector<std::filesystem::path> GetFileNamesInPath(const std::filesystem::path& path);
};
