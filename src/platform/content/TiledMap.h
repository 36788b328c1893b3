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

/// A tile layer as one grid: for infinite maps the chunks are joined into their bounding box,
/// which starts at cell (x, y) of the map. Global tile ids have their flip bits cleared; 0 is
/// an empty cell.
struct TiledTileLayer {
  std::string name;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  std::vector<uint32_t> gids;  // row by row from the top, width × height
  bool visible = true;
  float opacity = 1;
  std::vector<TiledProperty> properties;

  uint32_t At(int column, int row) const { return gids[static_cast<size_t>(row * width + column)]; }
};

struct TiledObject {
  int id = 0;
  std::string name;
  std::string type;  // "type" (Tiled 1.8) or "class" (1.9 on)
  float x = 0;       // pixels from the map's top left
  float y = 0;
  float width = 0;
  float height = 0;
  std::vector<TiledProperty> properties;
};

struct TiledObjectLayer {
  std::string name;
  std::vector<TiledObject> objects;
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
  std::vector<TiledTileLayer> tileLayers;    // in drawing order
  std::vector<TiledObjectLayer> objectLayers;
  std::vector<TiledProperty> properties;

  /// The tileset a global tile id belongs to, or nullptr.
  const TiledTileset* TilesetOf(uint32_t gid) const;
  const TiledTileLayer* TileLayer(std::string_view name) const;
};

inline constexpr uint32_t kTiledFlipBits = 0xF0000000u;  // horizontal, vertical, diagonal, hex

/// Reads a .tmj file and the external .tsj tilesets it names. Throws ContentError naming the
/// file and what is wrong: bad JSON, a missing field, tile data shorter or longer than its
/// layer, an id with no tileset, an unsupported encoding.
TiledMap ReadTiledMap(const std::filesystem::path& file);
/// The same from text; external tilesets are read relative to `folder`.
TiledMap ParseTiledMap(const std::string& text, const std::string& fileName,
                       const std::filesystem::path& folder);

}  // namespace miro
