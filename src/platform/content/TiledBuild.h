#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/content/TiledMap.h"
#include "platform/core/Math.h"

namespace miro {

/// The object tree a Tiled map stands for, as template JSON (a list of child objects):
/// - each tile layer becomes an object of its name with a TileMap; the layer named "Floor" (or
///   any layer with the property collision = true) also gets the "Floor" tag (or its property
///   "tag") and box colliders over its filled cells, merged into horizontal runs and then rows,
///   so nothing catches on tile seams;
/// - each object of an object layer becomes an instance of the template its type (or class)
///   names, placed at the centre of the object's rectangle; its properties "Type.field"
///   override that field of the template's component of that type.
/// Layer properties: "layer" (a layer name), "order" (drawing order), "tag", "collision".
/// `origin` is where the bottom-left corner of the map's grid lies in the owner's space.
/// Throws ContentError naming the map file.
nlohmann::json MapToObjects(const TiledMap& map, Vec2 origin,
                            const std::filesystem::path& pictureRoot);

/// Boxes (column, row, width, height in cells, rows from the top) covering the filled cells of
/// a grid: maximal horizontal runs, then runs of equal span in consecutive rows joined.
struct CellBox {
  int column, row, width, height;
  friend bool operator==(const CellBox&, const CellBox&) = default;
};
std::vector<CellBox> MergeCells(const TiledTileLayer& layer);

}  // namespace miro
