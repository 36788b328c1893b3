#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/content/TiledMap.h"
#include "platform/core/Math.h"

namespace miro {

/// One object a Tiled map stands for, as template JSON, and how errors name it: the layer, and
/// the object by its Tiled id and name.
struct MapChild {
  nlohmann::json object;
  std::string label;  // layer "Objects", object 8 "star"
};

/// The object tree a Tiled map stands for, as template JSON (a list of child objects), as the
/// editor shows the map:
/// - each tile layer becomes an object of its name with a TileMap (animated tiles play); the
///   layer named "Floor" (or any layer with the property collision = true) also gets the
///   "Floor" tag (or its property "tag") and box colliders: its cells' collision rectangles as
///   drawn in the tileset editor, and a whole cell for a tile without shapes, merged into
///   horizontal runs and then rows so that nothing catches on tile seams. The floor's TileMap
///   keeps the map's columns (an area is as wide as its map as the editor frames it);
/// - each object of an object layer becomes an instance of the template its type (or class)
///   names, placed at the centre of the object's rectangle; its property "Type.field" sets that
///   field of the template's component Type, and a class property named Type sets the fields
///   its members name.
/// Layer properties: "layer" (a layer name), "order" (drawing order), "tag", "collision"; the
/// game reads no other map, layer, tileset or tile properties and refuses them, saying so.
/// `origin` is where the bottom-left corner of the map's grid lies in the owner's space.
/// Throws ContentError naming the map file, the layer and the object.
std::vector<MapChild> MapToObjects(const TiledMap& map, Vec2 origin,
                                   const std::filesystem::path& pictureRoot);

/// Whether a tile layer is a floor: named "Floor", or with the property collision = true.
bool IsFloorLayer(const TiledTileLayer& layer);

/// How an error in a map child's template JSON names the field in the designer's words: `rest`
/// is the JSON path after the child's label (".overrides.Star(Star).points" is the property
/// "Star.points").
std::string TiledFieldLabel(const std::string& label, std::string_view rest);

/// The map's grid as the editor frames it: a finite map's cells, or for an infinite map the box
/// around the cells in use in any tile layer. Columns and rows from the map's top left.
struct MapFrame {
  int column = 0;
  int row = 0;
  int columns = 0;
  int rows = 0;
};
MapFrame FrameOf(const TiledMap& map);

/// Boxes (column, row, width, height in cells, rows from the top) covering the filled cells of
/// a grid: maximal horizontal runs, then runs of equal span in consecutive rows joined.
struct CellBox {
  int column, row, width, height;
  friend bool operator==(const CellBox&, const CellBox&) = default;
};
std::vector<CellBox> MergeCells(const TiledTileLayer& layer);

/// A floor's solid boxes in cells from its grid's top left (rows down): whole cells merged as
/// MergeCells does, and the collision rectangles drawn on tiles, turned as their cells turn
/// them and joined where they meet side by side at the same height. Throws ContentError naming
/// the cell for collision shapes that are not upright rectangles.
struct FloorBox {
  float x, y, width, height;
  friend bool operator==(const FloorBox&, const FloorBox&) = default;
};
std::vector<FloorBox> FloorBoxes(const TiledMap& map, const TiledTileLayer& layer,
                                 const std::string& label);

}  // namespace miro
