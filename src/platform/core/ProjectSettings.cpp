/*
 * Holds a project's layer names, tags and the table of which layers collide, and loads them from a
 * JSON file. Load starts from the constructor's defaults and throws a ContentError at the first
 * problem, so a caller never gets half-read settings. Layers are read before the collision pairs,
 * because the pairs name layers and are turned into indices through LayerIndex.
 */
#include "platform/core/ProjectSettings.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/core/ContentError.h"
#include "platform/core/ContentJson.h"

namespace miro {

ProjectSettings::ProjectSettings() : layers{"Default"}, tags{"Untagged"} {
  // Every bit set means that all layers collide until a pair is switched off.
  for (uint32_t& row : collides) row = 0xFFFFFFFFu;
}

bool ProjectSettings::LayersCollide(int a, int b) const {
  // An index out of range collides with nothing; it must not reach the array or the shift.
  if (a < 0 || b < 0 || a >= kMaxLayers || b >= kMaxLayers) return false;
  return (collides[a] >> b) & 1u;
}

void ProjectSettings::SetLayersCollide(int a, int b, bool collide) {
  if (a < 0 || b < 0 || a >= kMaxLayers || b >= kMaxLayers) return;
  if (collide) {
    // Both rows are written so that the order of the arguments does not matter. Switching off 1
    // and 3 clears bit 3 of row 1 and bit 1 of row 3.
    collides[a] |= 1u << b;
    collides[b] |= 1u << a;
  } else {
    collides[a] &= ~(1u << b);
    collides[b] &= ~(1u << a);
  }
}

ProjectSettings ProjectSettings::Load(const std::filesystem::path& file) {
  const std::string name = file.string();
  const auto text = ReadContentFile(file);
  if (!text) throw ContentError(name, "", "cannot open the file (no such file)");
  const nlohmann::json j = ParseContentJson(*text, name);
  if (!j.is_object()) throw ContentError(name, "", "not a JSON object");

  ProjectSettings s;
  // Drops the constructor's "Default", which would otherwise push the file's first layer to index
  // 1.
  s.layers.clear();
  // A missing list reads as an empty one, which the next check rejects, so layers are required.
  // Tags and collisionIgnore go through the same default but may be left out.
  const auto& layers = j.value("layers", nlohmann::json::array());
  if (!layers.is_array() || layers.empty() || layers.size() > kMaxLayers) {
    throw ContentError(name, "layers", "expected a list of 1 to 32 layer names");
  }
  for (size_t i = 0; i < layers.size(); ++i) {
    if (!layers[i].is_string()) {
      throw ContentError(name, "layers[" + std::to_string(i) + "]", "expected a string");
    }
    const std::string layer = layers[i].get<std::string>();
    // Empty names may repeat, since they only hold a place: in ["Default", "", "Player"], Player
    // has index 2.
    if (!layer.empty() && s.LayerIndex(layer)) {
      throw ContentError(name, "layers[" + std::to_string(i) + "]", "duplicate layer " + layer);
    }
    s.layers.push_back(layer);
  }
  const auto& tags = j.value("tags", nlohmann::json::array());
  if (!tags.is_array()) throw ContentError(name, "tags", "expected a list of tag names");
  for (size_t i = 0; i < tags.size(); ++i) {
    if (!tags[i].is_string()) {
      throw ContentError(name, "tags[" + std::to_string(i) + "]", "expected a string");
    }
    s.tags.push_back(tags[i].get<std::string>());
  }
  if (!s.HasTag("Untagged")) s.tags.insert(s.tags.begin(), "Untagged");

  const auto& ignore = j.value("collisionIgnore", nlohmann::json::array());
  if (!ignore.is_array())
    throw ContentError(name, "collisionIgnore", "expected a list of layer pairs");
  for (size_t i = 0; i < ignore.size(); ++i) {
    const std::string where = "collisionIgnore[" + std::to_string(i) + "]";
    const auto& pair = ignore[i];
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
      throw ContentError(name, where, "expected a pair of layer names");
    }
    auto a = s.LayerIndex(pair[0].get<std::string>());
    auto b = s.LayerIndex(pair[1].get<std::string>());
    // An empty name ends up here too, as LayerIndex does not match it.
    if (!a || !b) throw ContentError(name, where, "unknown layer");
    // A pair may name the same layer twice, which stops that layer from colliding with itself.
    s.SetLayersCollide(*a, *b, false);
  }
  // A misspelt key is an error; otherwise its setting would be ignored without a word.
  for (const auto& [key, _] : j.items()) {
    if (key != "layers" && key != "tags" && key != "collisionIgnore") {
      throw ContentError(name, key, "unknown field");
    }
  }
  return s;
}

std::optional<int> ProjectSettings::LayerIndex(std::string_view name) const {
  for (size_t i = 0; i < layers.size(); ++i) {
    if (!layers[i].empty() && layers[i] == name) return static_cast<int>(i);
  }
  return std::nullopt;
}

const std::string& ProjectSettings::LayerName(int index) const {
  // The function returns a reference, so the fallback has to outlive the call.
  static const std::string none;
  if (index < 0 || index >= static_cast<int>(layers.size())) return none;
  return layers[static_cast<size_t>(index)];
}

bool ProjectSettings::HasTag(std::string_view tag) const {
  return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

}  // namespace miro
