#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace miro {

/// Layers and tags, authored in settings/project.json. A layer is an index 0..31 named there.
class ProjectSettings final {
 public:
  static constexpr int kMaxLayers = 32;

  ProjectSettings();  // just the "Default" layer and the "Untagged" tag
  /// Throws ContentError naming the file and field when the file is missing or malformed.
  static ProjectSettings Load(const std::filesystem::path& file);

  std::optional<int> LayerIndex(std::string_view name) const;
  const std::string& LayerName(int index) const;
  bool HasTag(std::string_view tag) const;
  const std::vector<std::string>& Layers() const { return layers; }

 private:
  std::vector<std::string> layers;  // by index; empty names are unused slots
  std::vector<std::string> tags;
};

}  // namespace miro
