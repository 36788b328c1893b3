/*
 * Creates a directory on demand and lists the files below one; a path that is no directory gives
 * an empty list.
 */
#include "system/DirectoryUtility.h"

#include <algorithm>

std::optional<std::filesystem::path> DirectoryUtility::SafeCreateDirectory(
    const std::filesystem::path& path) {
  if (std::filesystem::is_directory(path)) return std::nullopt;
  std::filesystem::create_directories(path);
  return path;
}

std::vector<std::filesystem::path> DirectoryUtility::GetFileNamesInPath(
    const std::filesystem::path& path) {
  std::vector<std::filesystem::path> files;
  if (!std::filesystem::is_directory(path)) return files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  // Directory iteration has no specified order, so sorting makes the result repeatable.
  std::sort(files.begin(), files.end());
  return files;
}
