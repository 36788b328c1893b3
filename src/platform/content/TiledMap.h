#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace miro {

/// A map of the Tiled editor, read into plain data: from its own XML files (.tmx maps, .tsx
/// tilesets, .tx templates) or its JSON ones (.tmj, .tsj, .tj), into the same records. Building
/// objects from them is a separate step (TiledBuild.h), so the reader stands alone.
///
/// The records hold the map as the editor shows it: group layers are flattened (their offsets
/// added, opacities multiplied, hidden groups hiding what is in them) and object templates are
/// applied (the instance's own values over the template's, properties merged by name).
struct TiledProperty {
  std::string name;
  std::string type;      // "string", "int", "float", "bool", "color", "file", "object", "class"
  nlohmann::json value;  // a string, number or boolean; an object property: the object's id
  /// A class property's class (its custom type) and its members as saved (the editor saves only
  /// the members changed from the class's defaults).
  std::string propertyType;
  std::vector<TiledProperty> members;
};

/// One frame of a tile's animation: a tile of the same tileset, shown for `duration` ms.
struct TiledFrame {
  int tile = 0;
  int duration = 0;
};

/// A collision shape drawn on a tile in the tileset editor, in the tile's pixels from its top
/// left. Only rectangles are used (for the floor); the kind says what else was drawn.
struct TiledTileShape {
  int id = 0;
  std::string kind;  // "rectangle", "ellipse", "point", "polygon", "polyline", "text"
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  float rotation = 0;
};

/// What a tileset says about one of its tiles.
struct TiledTile {
  int id = 0;  // the tile's number in its tileset, from 0
  std::vector<TiledFrame> animation;
  bool hasShapes = false;  // collision shapes were drawn on it (the list may be empty)
  std::vector<TiledTileShape> shapes;
  std::vector<TiledProperty> properties;
};

struct TiledTileset {
  int firstgid = 1;
  std::string name;
  std::string source;           // the .tsx or .tsj it was read from; empty when embedded
  std::filesystem::path image;  // as resolved from the map's (or the tileset file's) folder
  int tileWidth = 0;
  int tileHeight = 0;
  int columns = 0;
  int tileCount = 0;
  int margin = 0;
  int spacing = 0;
  std::vector<TiledTile> tiles;  // only the tiles with something said about them
  std::vector<TiledProperty> properties;

  /// What the tileset says of its tile `id`, or nullptr.
  const TiledTile* Tile(int id) const;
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

inline constexpr uint32_t kTiledFlipBits = 0xF0000000u;  // horizontal, vertical, diagonal, hex

/// A tile layer as one grid: for infinite maps the chunks are joined into their bounding box,
/// which starts at cell (x, y) of the map. Global tile ids have their flip bits cleared (kept in
/// `flips`); 0 is an empty cell. The offset (pixels, y down) moves the whole layer; offset,
/// opacity and visibility include those of the groups it is in.
struct TiledTileLayer {
  int id = 0;
  std::string name;
  std::string group;  // the groups it is in, "Ground/Back/" (empty at the top level)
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
/// text are refused by the reader. An instance of an object template holds the template's
/// values where the instance sets none.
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
  std::string templateFile;  // the .tx (or .tj) it is an instance of, if any
  std::vector<TiledProperty> properties;
};

struct TiledObjectLayer {
  int id = 0;
  std::string name;
  std::string group;
  std::vector<TiledObject> objects;
  bool visible = true;
  float opacity = 1;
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
  /// Every other file the map was read from (tilesets, templates), each once.
  std::vector<std::string> files;

  /// The tileset a global tile id belongs to, or nullptr.
  const TiledTileset* TilesetOf(uint32_t gid) const;
  const TiledTileLayer* TileLayer(std::string_view name) const;
};

/// The name of a layer in errors, as the Layers panel shows it: layer "Ground/Floor".
std::string TiledLayerLabel(const std::string& group, const std::string& name);
/// An object in errors: layer "Objects", object 8 "star" (its id, and its name when it has one).
std::string TiledObjectLabel(const std::string& layerLabel, int id, const std::string& name);

/// Reads a map file (.tmx or .tmj, told apart by their text) and the tilesets and templates it
/// names. Throws ContentError naming the file (the map, or the tileset or template at fault),
/// the layer and the object (by its id and name), and what is wrong: a malformed file, a missing
/// field, tile data shorter or longer than its layer, an id with no tileset, an unsupported
/// encoding, and what the game does not draw as the editor does (image layers, image-collection
/// tilesets, parallax, tints, rotated or shaped objects), each with what to do instead.
TiledMap ReadTiledMap(const std::filesystem::path& file);
/// The same from text; tilesets and templates are read relative to `folder`.
TiledMap ParseTiledMap(const std::string& text, const std::string& fileName,
                       const std::filesystem::path& folder);

}  // namespace miro
