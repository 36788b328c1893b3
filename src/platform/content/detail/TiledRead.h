#pragma once

// The parts of the Tiled reader that its two formats share: limits, the map being read, group
// flattening, template application, tile data decoding. Internal to platform/content.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/content/TiledMap.h"

namespace miro::tiled {

// Cell coordinates of layers and chunks: far beyond any level, far inside 32-bit sums.
inline constexpr int kMaxCellCoordinate = 1 << 24;
// Object positions and sizes in pixels.
inline constexpr double kMaxPixels = 1e8;
// Cells in one layer.
inline constexpr int64_t kMaxLayerCells = 4000000;
// Groups inside groups.
inline constexpr int kMaxGroupDepth = 32;
// Frames of one tile's animation, and the longest frame (an hour, in milliseconds).
inline constexpr int kMaxFrames = 10000;
inline constexpr int kMaxFrameDuration = 3600000;

/// "where" and a part of it, as errors name them: layer "Floor", opacity.
std::string At(const std::string& where, const std::string& part);

/// The text of a file the map names; ContentError naming it when it is not there.
std::string ReadText(const std::filesystem::path& file);
/// Whether a file's text is XML (Tiled's .tmx, .tsx, .tx) rather than JSON.
bool LooksLikeXml(std::string_view text);

/// An object as one file gives it: only what it sets. An instance of a template is merged over
/// the template's object before it is finished.
struct ObjectDraft {
  std::optional<int> id;
  std::optional<std::string> name;
  std::optional<std::string> type;
  std::optional<float> x, y, width, height, rotation;
  std::optional<uint32_t> rawGid;
  std::optional<bool> visible;
  std::optional<std::string> shape;  // "point", "ellipse", "polygon", "polyline", "text"; "" a box
  std::vector<TiledProperty> properties;
  std::string templateSource;  // as written in the instance, relative to the map
};

/// An object template (.tx, .tj): its object, and the tileset its tile comes from.
struct TemplateDraft {
  std::string file;
  ObjectDraft object;
  int tilesetFirstgid = 0;    // 0: no tileset
  std::string tilesetSource;  // resolved from the template's folder
};

/// Where a layer stands in its groups: their names, offsets added, opacities multiplied, and
/// whether all of them are shown.
struct GroupState {
  std::string path;  // "Ground/Back/"
  float offsetX = 0;
  float offsetY = 0;
  float opacity = 1;
  bool visible = true;
  int depth = 0;
};

/// A tile layer's or a chunk's cells: where it starts and how many columns and rows it has.
struct CellBox {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

/// What every layer says of itself, in either format.
struct LayerHead {
  std::string name;
  std::string label;  // as errors name it: layer "Ground/Floor"
  int id = 0;
  bool visible = true;
  float opacity = 1;
  float offsetX = 0;
  float offsetY = 0;
};

/// What a tileset says of its form: the game draws one picture of equal tiles (`image`, as
/// written), on their cells, each standing on its bottom-left corner.
struct TilesetForm {
  std::string image;
  float offsetX = 0;
  float offsetY = 0;
  std::string alignment;  // "unspecified" when not written
};

/// Refuses the forms the game does not draw, failing with `file` (both formats).
void CheckTilesetForm(const TilesetForm& form, const std::string& file, const std::string& where);
/// Refuses a tile with a picture of its own (a tileset made of single images).
[[noreturn]] void RefuseTilePicture(const std::string& file, const std::string& where);
/// A collision shape drawn on a tile, from the object the tileset editor wrote for it.
TiledTileShape TileShape(const ObjectDraft& drawn);
/// Refuses a template whose object is an instance of another template.
void CheckTemplate(const TemplateDraft& t);

/// A map being read, in either format: its file for errors, its folder for the files it names.
class MapReader {
 public:
  MapReader(std::string file, std::filesystem::path folder);

  [[noreturn]] void Fail(const std::string& where, const std::string& what) const;

  /// Refuses a map that is not orthogonal, or whose size or tile size (read into `map`) is out
  /// of range.
  void CheckGrid(const std::string& orientation) const;
  /// Refuses what the editor draws and the game would not: parallax factors and tints.
  void CheckLook(float parallaxX, float parallaxY, bool tinted, const std::string& where) const;
  /// A group's state inside its parent's; refuses groups nested too deep and properties set on
  /// the group (they are not read).
  GroupState Enter(const GroupState& parent, const LayerHead& group, bool hasProperties) const;
  /// Refuses an image layer: areas do not draw them.
  [[noreturn]] void RefuseImageLayer(const std::string& where) const;

  /// The map's tileset entry `where` ("tileset 2"), in a file of its own (.tsx or .tsj), read
  /// relative to the map.
  void AddExternalTileset(int firstgid, const std::string& source, const std::string& where);
  /// The map's tileset entry `where`, written in the map, checked: sizes in range, tiles'
  /// animations and shapes in range.
  void AddTileset(int firstgid, TiledTileset tileset, const std::string& where);

  /// Refuses the size of a layer without chunks.
  void CheckLayerSize(const CellBox& layer, const std::string& where) const;
  /// Refuses a chunk's size out of range.
  void CheckChunk(const CellBox& chunk, const std::string& where) const;
  /// Makes the layer's grid the box around all its chunks, every cell empty; refuses one too large.
  void SpanChunks(TiledTileLayer& layer, const std::vector<CellBox>& chunks,
                  const std::string& where) const;
  /// Puts a chunk's tile ids (row by row) into its place in the layer's grid.
  static void PlaceChunk(TiledTileLayer& layer, const CellBox& chunk,
                         const std::vector<uint32_t>& ids);
  /// A tile layer with its raw ids: flip bits taken apart, every id found in a tileset.
  void AddTileLayer(TiledTileLayer layer, const GroupState& group, const std::string& where);
  /// An object layer, its objects finished, placed in its groups.
  void AddObjectLayer(TiledObjectLayer layer, const GroupState& group);
  /// An object of a layer, its template applied, checked.
  TiledObject FinishObject(ObjectDraft draft, const std::string& layerLabel);

  /// Tile data as text (CSV, or base64 with zlib or gzip) or as numbers, `count` ids.
  std::vector<uint32_t> DecodeText(std::string_view text, const std::string& encoding,
                                   const std::string& compression, size_t count,
                                   const std::string& where) const;
  void CheckCount(size_t got, size_t count, const std::string& where) const;

  const std::string& File() const { return map.file; }
  const std::filesystem::path& Folder() const { return folder; }

  TiledMap map;

 private:
  const TemplateDraft& loadTemplate(const std::string& source, const std::string& where);
  uint32_t templateGid(const TemplateDraft& t, uint32_t rawGid, const std::string& where);
  void noteFile(const std::string& file);

  std::filesystem::path folder;
  std::map<std::string, TemplateDraft> templates;  // by resolved path
};

// The two formats. Each reads into the same records and fails naming its own file.
void ReadJsonMap(const std::string& text, MapReader& reader);
void ReadXmlMap(const std::string& text, MapReader& reader);
TiledTileset ReadJsonTileset(const std::string& text, const std::string& file,
                             const std::filesystem::path& folder);
TiledTileset ReadXmlTileset(const std::string& text, const std::string& file,
                            const std::filesystem::path& folder);
TemplateDraft ReadJsonTemplate(const std::string& text, const std::string& file,
                               const std::filesystem::path& folder);
TemplateDraft ReadXmlTemplate(const std::string& text, const std::string& file,
                              const std::filesystem::path& folder);

/// A layer of the kind Layer (TiledTileLayer, TiledObjectLayer) with what its head says.
template <class Layer>
Layer StartLayer(const LayerHead& head) {
  Layer layer;
  layer.id = head.id;
  layer.name = head.name;
  layer.visible = head.visible;
  layer.opacity = head.opacity;
  layer.offsetX = head.offsetX;
  layer.offsetY = head.offsetY;
  return layer;
}

/// Checks a tileset's numbers (both formats), failing with `file`.
void CheckTileset(const TiledTileset& t, const std::string& file, const std::string& where);

}  // namespace miro::tiled
