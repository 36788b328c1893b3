#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace miro {

/// Layers, tags and the layer collision matrix, authored in settings/project.json. A layer is an
/// index 0..31 named there.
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
  /// Whether colliders on these two layers meet ("collisionIgnore" lists the pairs that do not).
  bool LayersCollide(int a, int b) const;
  void SetLayersCollide(int a, int b, bool collide);

 private:
  std::vector<std::string> layers;  // by index; empty names are unused slots
  std::vector<std::string> tags;
  uint32_t collides[kMaxLayers];  // bit b of row a: layers a and b meet
};

}  // namespace miro
