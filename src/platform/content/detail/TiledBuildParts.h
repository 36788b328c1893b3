#pragma once

// Parts of the map build (TiledBuild.h): what objects' properties set, and the refusal of
// properties the game does not read. Internal to platform/content.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/content/TiledMap.h"

namespace miro::tiled {

/// The fields an object's properties set, by component type: {"StarItem": {"points": 20}}.
/// "Type.field" sets one field; a class property named Type sets the fields its members name.
/// Throws ContentError naming the property, with what to do (object references, a name that
/// names no field).
nlohmann::json ObjectOverrides(const TiledObject& object, const TiledMap& map,
                               const std::filesystem::path& pictureRoot, const std::string& label);

/// Refuses properties that nothing reads (of the map, an object layer, a tileset, a tile), so
/// that none is dropped without a word. `what` says whose they are and what the game reads.
void RefuseProperties(const std::vector<TiledProperty>& properties, const std::string& file,
                      const std::string& where, const std::string& what);

}  // namespace miro::tiled
