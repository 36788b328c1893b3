#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace miro {

/// A map in the Tiled editor's JSON format, read into plain data. Building objects from it is
/// a separate step (see Template.cpp), so the reader stands alone.
struct TiledProperty {
  std::string name;
  std::string type;  // "string", "int", "float", "bool", "color", "file", "object", "class"
  nlohmann::json value;
};

struct TiledTileset {
  int firstgid = 1;
  std::string name;
  std::filesystem::path image;  // as resolved from the map's (or the .tsj's) folder
  int tileWidth = 0;
  int tileHeight = 0;
  int columns = 0;
  int tileCount = 0;
  int margin = 0;
  int spacing = 0;
};

/// How a tile is turned, from the flip bits of its global id, as the editor applies them: the
/// diagonal flip (swapping x and y) first, then the horizontal and the vertical flip.
enum TiledFlip : uint8_t {
  kTiledFlipDiagonal = 1,
  kTiledFlipVertical = 2,
  kTiledFlipHorizontal = 4
};
/// The TiledFlip bits of a raw global id.
inline uint8_t TiledFlipsOf(uint32_t rawGid) {
  return static_cast<uint8_t>(((rawGid >> 31) & 1u) * kTiledFlipHorizontal |
                              ((rawGid >> 30) & 1u) * kTiledFlipVertical |
                              ((rawGid >> 29) & 1u) * kTiledFlipDiagonal);
}

/// A tile layer as one grid: for infinite maps the chunks are joined into their bounding box,
/// which starts at cell (x, y) of the map. Global tile ids have their flip bits cleared (kept in
/// `flips`); 0 is an empty cell. The offset (pixels, y down) moves the whole layer.
struct TiledTileLayer {
  std::string name;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  std::vector<uint32_t> gids;  // row by row from the top, width × height
  std::vector<uint8_t> flips;  // TiledFlip bits of each cell, width × height
  bool visible = true;
  float opacity = 1;
  float offsetX = 0;
  float offsetY = 0;
  std::vector<TiledProperty> properties;

  uint32_t At(int column, int row) const { return gids[static_cast<size_t>(row * width + column)]; }
};

/// An object of an object layer: a rectangle or a point, or a tile object (a gid, placed by its
/// bottom-left corner as the editor does). Rotated objects, polygons, polylines, ellipses and
/// text are refused by the reader, and so are object templates (.tx).
struct TiledObject {
  int id = 0;
  std::string name;
  std::string type;  // "type" (Tiled 1.8) or "class" (1.9 on)
  float x = 0;       // pixels from the map's top left
  float y = 0;
  float width = 0;
  float height = 0;
  uint32_t gid = 0;   // a tile object's tile, flip bits cleared; 0 for other objects
  uint8_t flips = 0;  // its TiledFlip bits
  bool visible = true;
  std::vector<TiledProperty> properties;
};

struct TiledObjectLayer {
  std::string name;
  std::vector<TiledObject> objects;
  bool visible = true;
  float offsetX = 0;  // pixels, y down
  float offsetY = 0;
  std::vector<TiledProperty> properties;
};

struct TiledMap {
  std::string file;
  int width = 0;
  int height = 0;
  int tileWidth = 0;
  int tileHeight = 0;
  bool infinite = false;
  std::vector<TiledTileset> tilesets;
  std::vector<TiledTileLayer> tileLayers;  // in drawing order
  std::vector<TiledObjectLayer> objectLayers;
  std::vector<TiledProperty> properties;

  /// The tileset a global tile id belongs to, or nullptr.
  const TiledTileset* TilesetOf(uint32_t gid) const;
  const TiledTileLayer* TileLayer(std::string_view name) const;
};

inline constexpr uint32_t kTiledFlipBits = 0xF0000000u;  // horizontal, vertical, diagonal, hex

/// Reads a .tmj file and the external .tsj tilesets it names. Throws ContentError naming the
/// file and what is wrong: bad JSON, a missing field, tile data shorter or longer than its
/// layer, an id with no tileset, an unsupported encoding, and what the game does not draw as
/// the editor does (XML tilesets and templates, parallax, tints, rotated or shaped objects),
/// each with what to do instead.
TiledMap ReadTiledMap(const std::filesystem::path& file);
/// The same from text; external tilesets are read relative to `folder`.
TiledMap ParseTiledMap(const std::string& text, const std::string& fileName,
                       const std::filesystem::path& folder);

}  // namespace miro
