/*
 * Turns the text of a Tiled map into a checked TiledMap and answers lookups of tiles, tilesets and
 * layers in it. ParseTiledMap tells XML from JSON by the first character, and the reader for that
 * format feeds one MapReader, which holds the limits and rules common to both formats. Tilesets
 * have to be added before layers, since tile ids are checked against them as layers and objects
 * arrive. Along the way groups are flattened into their layers, flip bits are split from tile ids,
 * and object templates are merged into their instances. Problems surface as a ContentError naming
 * the file and the place in it.
 */
#include "platform/content/TiledMap.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <climits>

#include "platform/content/detail/TiledRead.h"
#include "platform/core/ContentError.h"
#include "platform/core/ContentJson.h"
#include "platform/store/Crypto.h"

namespace miro {

// `id` counts within the tileset from 0, so callers subtract firstgid first. Null is an ordinary
// answer: it means the tileset has no record for that tile, not that the tile does not exist.
const TiledTile* TiledTileset::Tile(int id) const {
  for (const TiledTile& t : tiles) {
    if (t.id == id) return &t;
  }
  return nullptr;
}

// Takes the tileset with the highest firstgid not above `gid`, in whatever order they are listed,
// then checks that the id falls inside it. With two sets of 50 tiles from 1 and 101, gid 120 is
// tile 19 of the second, and gid 60 lies in the gap and gives null. Flip bits must be off already.
// Id 0 gives null because firstgid is at least 1 in each tileset added.
const TiledTileset* TiledMap::TilesetOf(uint32_t gid) const {
  const TiledTileset* found = nullptr;
  for (const TiledTileset& t : tilesets) {
    if (static_cast<uint32_t>(t.firstgid) <= gid && (!found || t.firstgid > found->firstgid))
      found = &t;
  }
  if (found &&
      gid - static_cast<uint32_t>(found->firstgid) >= static_cast<uint32_t>(found->tileCount)) {
    return nullptr;
  }
  return found;
}

// Compares the layer's own name, without its group, and returns the first match when several
// layers share it.
const TiledTileLayer* TiledMap::TileLayer(std::string_view name) const {
  for (const TiledTileLayer& l : tileLayers) {
    if (l.name == name) return &l;
  }
  return nullptr;
}

// `group` is empty or a path ending in a slash, as Enter builds it: "Back/" and "Trees" give layer
// "Back/Trees".
std::string TiledLayerLabel(const std::string& group, const std::string& name) {
  return "layer \"" + group + name + "\"";
}

std::string TiledObjectLabel(const std::string& layerLabel, int id, const std::string& name) {
  return layerLabel + ", object " + std::to_string(id) + (name.empty() ? "" : " \"" + name + "\"");
}

TiledMap ReadTiledMap(const std::filesystem::path& file) {
  return ParseTiledMap(tiled::ReadText(file), file.string(), file.parent_path());
}

TiledMap ParseTiledMap(const std::string& text, const std::string& fileName,
                       const std::filesystem::path& folder) {
  tiled::MapReader reader(fileName, folder);
  if (tiled::LooksLikeXml(text)) {
    tiled::ReadXmlMap(text, reader);
  } else {
    tiled::ReadJsonMap(text, reader);
  }
  // reader.map is a member, not a local variable, so without the explicit move the whole map would
  // be copied.
  return std::move(reader.map);
}

namespace tiled {

// Joins two parts of an error's place and drops an empty one, so neither a leading nor a trailing
// comma appears: At("", "width") is "width", and At("tile 3", "animation") is "tile 3, animation".
std::string At(const std::string& where, const std::string& part) {
  return where.empty() ? part : part.empty() ? where : where + ", " + part;
}

std::string ReadText(const std::filesystem::path& file) {
  auto text = ReadContentFile(file);
  if (!text) throw ContentError(file.string(), "", "cannot open the file (no such file)");
  return *text;
}

bool LooksLikeXml(std::string_view text) {
  // After a byte-order mark and blank space, XML starts with its "<?xml" or a tag; JSON never
  // starts with "<".
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  const size_t first = text.find_first_not_of(" \t\r\n");
  // Empty or blank text counts as not XML and so goes to the JSON reader.
  return first != std::string_view::npos && text[first] == '<';
}

MapReader::MapReader(std::string file, std::filesystem::path f) : folder(std::move(f)) {
  map.file = std::move(file);
}

void MapReader::Fail(const std::string& where, const std::string& what) const {
  throw ContentError(map.file, where, what);
}

// Keeps map.files free of duplicates, in order of first use. Callers note a file only after it has
// been read without error.
void MapReader::noteFile(const std::string& file) {
  if (std::find(map.files.begin(), map.files.end(), file) == map.files.end())
    map.files.push_back(file);
}

void MapReader::CheckLook(float parallaxX, float parallaxY, bool tinted,
                          const std::string& where) const {
  if (parallaxX != 1 || parallaxY != 1) {
    Fail(At(where, "parallax factor"),
         "parallax factors are not supported (an area scrolls as one): set it to 1 and put far "
         "scenery in the stage's background");
  }
  if (tinted) {
    Fail(At(where, "tint colour"),
         "tint colours are not supported: colour the tiles in the tileset's picture, or remove "
         "the layer's tint");
  }
}

// Needs the map's sizes and `infinite` set beforehand. An infinite map's own width and height are
// not tested, as its layers are bounded by their chunks in SpanChunks.
void MapReader::CheckGrid(const std::string& orientation) const {
  if (orientation != "orthogonal") Fail("orientation", "only orthogonal maps are supported");
  if (map.tileWidth <= 0 || map.tileHeight <= 0 || map.tileWidth > 4096 || map.tileHeight > 4096) {
    Fail("tilewidth", "tile size must be 1 to 4096 pixels");
  }
  // The product is taken at 64 bits because two sides within their limits can still overflow an
  // int: 100000 × 100000 is 10000000000.
  if (!map.infinite && (map.width <= 0 || map.height <= 0 || map.width > 100000 ||
                        map.height > 100000 || int64_t{map.width} * map.height > kMaxLayerCells)) {
    Fail("width", "map size out of range");
  }
}

GroupState MapReader::Enter(const GroupState& parent, const LayerHead& group,
                            bool hasProperties) const {
  if (hasProperties) {
    Fail(At(group.label, "properties"),
         "properties of group layers are not read: set them on the layers inside");
  }
  if (parent.depth + 1 > kMaxGroupDepth) {
    Fail(group.label, "groups nested deeper than " + std::to_string(kMaxGroupDepth) + " levels");
  }
  return {parent.path + group.name + "/",  parent.offsetX + group.offsetX,
          parent.offsetY + group.offsetY,  parent.opacity * group.opacity,
          parent.visible && group.visible, parent.depth + 1};
}

void MapReader::RefuseImageLayer(const std::string& where) const {
  Fail(where,
       "is an image layer, which areas do not draw: put the picture in a tileset and place it as "
       "a tile object (Insert Tile), or make it part of the stage's background");
}

// Of the form only the picture goes on into the tileset. The offset and alignment are not kept, so
// this is the one place where a setting that would shift the tiles can be reported.
void CheckTilesetForm(const TilesetForm& form, const std::string& file, const std::string& where) {
  if (form.image.empty()) {
    throw ContentError(
        file, where,
        "is a collection of images, which the game does not draw: put the pictures side by side "
        "on one sheet of equal tiles and make the tileset from it (New Tileset, Based on Tileset "
        "Image)");
  }
  if (form.offsetX != 0 || form.offsetY != 0) {
    throw ContentError(
        file, At(where, "drawing offset"),
        "tiles drawn off their cells are not supported: set the drawing offset to 0, 0");
  }
  if (form.alignment != "unspecified" && form.alignment != "bottomleft") {
    throw ContentError(file, At(where, "object alignment"),
                       "tile objects stand on their bottom-left corner in the game: set the "
                       "object alignment to Unspecified or Bottom Left");
  }
}

void RefuseTilePicture(const std::string& file, const std::string& where) {
  throw ContentError(file, where,
                     "has a picture of its own, which the game does not draw: put the tiles' "
                     "pictures on one sheet and make the tileset from it (Based on Tileset Image)");
}

// The kind and the rotation are passed on unjudged, and FloorBoxes decides on them. A missing or
// empty shape name means a rectangle; a missing size becomes 0, which FloorBoxes skips.
TiledTileShape TileShape(const ObjectDraft& d) {
  return {d.id.value_or(0),      d.shape.value_or("").empty() ? std::string("rectangle") : *d.shape,
          d.x.value_or(0),       d.y.value_or(0),
          d.width.value_or(0),   d.height.value_or(0),
          d.rotation.value_or(0)};
}

// FinishObject merges one level of template only, so what a nested template sets would be lost.
void CheckTemplate(const TemplateDraft& t) {
  if (!t.object.templateSource.empty()) {
    throw ContentError(t.file, "object", "a template cannot be an instance");
  }
}

// Run on each tileset before it joins the map, embedded or external. Later code can then rely on
// sizes above 0 and on tile and frame ids that exist.
void CheckTileset(const TiledTileset& t, const std::string& file, const std::string& where) {
  auto fail = [&](const std::string& what) { throw ContentError(file, where, what); };
  if (t.tileWidth <= 0 || t.tileHeight <= 0 || t.columns <= 0 || t.tileCount <= 0) {
    fail("tile size, columns and tile count must be above 0");
  }
  // Bounded so that a tile's place in the picture is computed without overflow.
  if (t.tileWidth > 4096 || t.tileHeight > 4096 || t.columns > 65536 || t.tileCount > (1 << 24) ||
      t.margin < 0 || t.margin > 4096 || t.spacing < 0 || t.spacing > 4096) {
    fail("tile size, columns, tile count, margin or spacing out of range");
  }
  for (const TiledTile& tile : t.tiles) {
    const std::string at = "tile " + std::to_string(tile.id);
    // Ids run from 0 to tileCount - 1: in a tileset of 64 tiles, 63 is the last and 64 is refused.
    if (tile.id < 0 || tile.id >= t.tileCount) {
      throw ContentError(file, At(where, at),
                         "there is no such tile (the tileset has " + std::to_string(t.tileCount) +
                             " tiles, numbered from 0)");
    }
    if (tile.animation.size() > static_cast<size_t>(kMaxFrames)) {
      throw ContentError(file, At(where, at + ", animation"),
                         "more than " + std::to_string(kMaxFrames) + " frames");
    }
    for (const TiledFrame& f : tile.animation) {
      if (f.tile < 0 || f.tile >= t.tileCount) {
        throw ContentError(
            file, At(where, at + ", animation"),
            "a frame shows tile " + std::to_string(f.tile) + ", which the tileset does not have");
      }
      if (f.duration <= 0 || f.duration > kMaxFrameDuration) {
        throw ContentError(
            file, At(where, at + ", animation"),
            "a frame lasts " + std::to_string(f.duration) + " ms: give each frame 1 to 3600000 ms");
      }
    }
  }
}

void MapReader::AddExternalTileset(int firstgid, const std::string& source,
                                   const std::string& where) {
  // Tested outside the try block because a wrong firstgid is the map's mistake and should not be
  // reported as a bad tileset.
  if (firstgid < 1) Fail(At(where, "firstgid"), "must be 1 or more");
  const std::filesystem::path path = (folder / source).lexically_normal();
  const std::string name = path.string();
  try {
    const std::string text = ReadText(path);
    // The tileset's own folder is passed on, not the map's, so its picture path is read relative
    // to the tileset file.
    TiledTileset t = LooksLikeXml(text) ? ReadXmlTileset(text, name, path.parent_path())
                                        : ReadJsonTileset(text, name, path.parent_path());
    t.firstgid = firstgid;
    t.source = name;
    // Comes before the file is noted and the tileset added, so a bad one leaves both lists as they
    // were.
    CheckTileset(t, name, "");
    noteFile(name);
    // Adding may move the tilesets already in the vector, so a pointer taken from TilesetOf
    // earlier must not be used after this call.
    map.tilesets.push_back(std::move(t));
  } catch (const ContentError& e) {
    // Named from the map, which is what the designer opens; the message names the tileset.
    Fail("tileset " + source, std::string("the tileset is bad: ") + e.what());
  }
}

void MapReader::AddTileset(int firstgid, TiledTileset tileset, const std::string& where) {
  if (firstgid < 1) Fail(At(where, "firstgid"), "must be 1 or more");
  tileset.firstgid = firstgid;
  CheckTileset(tileset, map.file, "tileset \"" + tileset.name + "\"");
  map.tilesets.push_back(std::move(tileset));
}

// Both readers of the cell count depend on this: after it, width × height is above 0 and at most
// kMaxLayerCells. The 64-bit product keeps the test itself from overflowing.
void MapReader::CheckLayerSize(const CellBox& layer, const std::string& where) const {
  if (layer.width <= 0 || layer.height <= 0 || layer.width > kMaxLayerCells ||
      layer.height > kMaxLayerCells || int64_t{layer.width} * layer.height > kMaxLayerCells) {
    Fail(where, "layer size out of range");
  }
}

void MapReader::CheckChunk(const CellBox& chunk, const std::string& where) const {
  if (chunk.width <= 0 || chunk.height <= 0 || chunk.width > 4096 || chunk.height > 4096) {
    Fail(where, "chunk size out of range");
  }
}

// Sizes the layer to the smallest box around its chunks. Chunks of 16 × 16 at (-16, 0) and (0, 0)
// give x = -16, y = 0, width 32 and height 16. Chunks must have passed CheckChunk first.
void MapReader::SpanChunks(TiledTileLayer& layer, const std::vector<CellBox>& chunks,
                           const std::string& where) const {
  int minX = INT_MAX, minY = INT_MAX, maxX = INT_MIN, maxY = INT_MIN;
  for (const CellBox& c : chunks) {
    minX = std::min(minX, c.x), minY = std::min(minY, c.y);
    maxX = std::max(maxX, c.x + c.width), maxY = std::max(maxY, c.y + c.height);
  }
  // With no chunks the starting extremes are still in place and subtracting them would overflow,
  // so the layer becomes an empty 0 × 0 grid.
  if (chunks.empty()) minX = minY = maxX = maxY = 0;
  // Each side is below 2^26 (coordinates and chunk sizes are bounded), so the product fits.
  if (int64_t{maxX - minX} * (maxY - minY) > kMaxLayerCells) Fail(where, "layer too large");
  layer.x = minX;
  layer.y = minY;
  layer.width = maxX - minX;
  layer.height = maxY - minY;
  // Zero is an empty cell, so places that no chunk covers stay empty.
  layer.gids.assign(static_cast<size_t>(layer.width) * layer.height, 0);
}

// The chunk must be one that SpanChunks saw, and `ids` must hold width × height entries; nothing
// is checked here. In a layer from x = -16 and 32 wide, column 3, row 2 of a 16-wide chunk at (0,
// 0) goes from ids[35] to gids[2 × 32 + 19] = gids[83]. Where chunks overlap, the later one wins,
// empty cells included.
void MapReader::PlaceChunk(TiledTileLayer& layer, const CellBox& chunk,
                           const std::vector<uint32_t>& ids) {
  for (int row = 0; row < chunk.height; ++row) {
    for (int col = 0; col < chunk.width; ++col) {
      layer.gids[static_cast<size_t>((chunk.y - layer.y + row) * layer.width +
                                     (chunk.x - layer.x + col))] =
          ids[static_cast<size_t>(row * chunk.width + col)];
    }
  }
}

// Folds the group's state into the layer, splits each raw id into a bare id and its flips, and
// checks that the ids belong to a tileset. The map's tilesets must be in place by now.
void MapReader::AddTileLayer(TiledTileLayer layer, const GroupState& group,
                             const std::string& where) {
  layer.group = group.path;
  layer.offsetX += group.offsetX;
  layer.offsetY += group.offsetY;
  layer.opacity *= group.opacity;
  layer.visible = layer.visible && group.visible;
  // One entry for each cell, so the same index serves gids and flips.
  layer.flips.resize(layer.gids.size());
  for (size_t g = 0; g < layer.gids.size(); ++g) {
    layer.flips[g] = TiledFlipsOf(layer.gids[g]);
    layer.gids[g] &= ~kTiledFlipBits;
  }
  // Runs of one id are common (and compress to nothing): each id is looked up once a run.
  uint32_t known = 0;
  for (size_t g = 0; g < layer.gids.size(); ++g) {
    if (layer.gids[g] == known) continue;
    // An empty cell finds no tileset and resets `known` to 0, so for 5 5 5 0 7 the lookup runs
    // three times: at the first 5, at the 0 and at the 7.
    known = map.TilesetOf(layer.gids[g]) ? layer.gids[g] : 0;
    if (layer.gids[g] != 0 && known == 0) {
      const int width = std::max(1, layer.width);
      // Column and row are given in the map's cells, not the layer's: with layer.x = -16 and width
      // 32, cell 35 is column -13, one row below the layer's top.
      Fail(where, "the cell at column " + std::to_string(layer.x + static_cast<int>(g) % width) +
                      ", row " + std::to_string(layer.y + static_cast<int>(g) / width) +
                      " has the tile id " + std::to_string(layer.gids[g]) +
                      ", which belongs to no tileset of the map");
    }
  }
  map.tileLayers.push_back(std::move(layer));
}

// The group's offset is added to the layer's offset only; the objects inside keep the positions
// they were read with.
void MapReader::AddObjectLayer(TiledObjectLayer layer, const GroupState& group) {
  layer.group = group.path;
  layer.visible = layer.visible && group.visible;
  layer.opacity *= group.opacity;
  layer.offsetX += group.offsetX;
  layer.offsetY += group.offsetY;
  map.objectLayers.push_back(std::move(layer));
}

// Reads a template file on first use and then answers from `templates`, keyed by the normalised
// path, so that two spellings of one path share an entry. The reference points into that cache and
// is not a copy.
const TemplateDraft& MapReader::loadTemplate(const std::string& source, const std::string& where) {
  const std::filesystem::path path = (folder / source).lexically_normal();
  const std::string name = path.string();
  if (auto it = templates.find(name); it != templates.end()) return it->second;
  try {
    const std::string text = ReadText(path);
    TemplateDraft t = LooksLikeXml(text) ? ReadXmlTemplate(text, name, path.parent_path())
                                         : ReadJsonTemplate(text, name, path.parent_path());
    noteFile(name);
    return templates.emplace(name, std::move(t)).first->second;
  } catch (const ContentError& e) {
    Fail(where, "the object template is bad: " + std::string(e.what()));
  }
}

// Renumbers a template's tile for the map, keeping its flip bits. If the template counts its
// tileset from 1 and the map has the same tileset from 101, id 5 is tile 4 there and becomes 105.
// It may add a tileset to the map.
uint32_t MapReader::templateGid(const TemplateDraft& t, uint32_t rawGid, const std::string& where) {
  const uint32_t gid = rawGid & ~kTiledFlipBits;
  if (gid == 0) return rawGid;
  // Besides naming the mistake, this makes sure the unsigned subtraction below cannot wrap around.
  if (t.tilesetFirstgid <= 0 || gid < static_cast<uint32_t>(t.tilesetFirstgid)) {
    Fail(where, "the template " + t.file + " places a tile but names no tileset for it");
  }
  // The template's tile, in the map's own numbering of that tileset (the editor adds the
  // tileset to the map when it is not there yet).
  const TiledTileset* in = nullptr;
  for (const TiledTileset& s : map.tilesets) {
    // Embedded tilesets have no source and are passed over, as a template refers to its tileset by
    // file.
    if (!s.source.empty() && s.source == t.tilesetSource) in = &s;
  }
  if (!in) {
    // The first id after all tilesets in use: with one tileset of 64 tiles from 1, the new one
    // starts at 65.
    int next = 1;
    for (const TiledTileset& s : map.tilesets) next = std::max(next, s.firstgid + s.tileCount);
    // AddExternalTileset joins its source to the map's folder, so the path is made relative to
    // that folder first. When no relative path exists the result is empty, and the source is
    // handed over as it is.
    std::filesystem::path source =
        std::filesystem::path(t.tilesetSource).lexically_relative(folder);
    if (source.empty()) source = t.tilesetSource;
    AddExternalTileset(next, source.string(), where);
    in = &map.tilesets.back();
  }
  return (rawGid & kTiledFlipBits) |
         (static_cast<uint32_t>(in->firstgid) + (gid - static_cast<uint32_t>(t.tilesetFirstgid)));
}

// Merges a draft with its template, fills in defaults and refuses what cannot be placed. The
// checks come after the merge, so a rotation or an ellipse taken over from the template is refused
// just like the instance's own.
TiledObject MapReader::FinishObject(ObjectDraft d, const std::string& layerLabel) {
  // Names the object before its template is loaded, hence from the instance's own fields only. The
  // label made further down can include a name taken from the template.
  const std::string early = TiledObjectLabel(layerLabel, d.id.value_or(0), d.name.value_or(""));
  std::string templateFile;
  if (!d.templateSource.empty()) {
    const TemplateDraft& t = loadTemplate(d.templateSource, At(early, "template"));
    templateFile = t.file;
    // As the editor applies a template: what the instance sets wins, the rest is the template's.
    const ObjectDraft& o = t.object;
    // Only unset fields are filled. An instance that sets an empty name, a rotation of 0 or
    // visible = false keeps that value.
    if (!d.name) d.name = o.name;
    if (!d.type) d.type = o.type;
    if (!d.x) d.x = o.x;
    if (!d.y) d.y = o.y;
    if (!d.width) d.width = o.width;
    if (!d.height) d.height = o.height;
    if (!d.rotation) d.rotation = o.rotation;
    if (!d.visible) d.visible = o.visible;
    if (!d.shape) d.shape = o.shape;
    // An id set on the instance already uses the map's numbering and stays as it is; only the
    // template's id needs translating.
    if (!d.rawGid && o.rawGid) d.rawGid = templateGid(t, *o.rawGid, At(early, "template"));
    // Starts from the template's properties in their order. One of the same name is replaced in
    // place and new ones go at the end. A class property is replaced as a whole, so members set
    // only in the template are gone once the instance sets that property.
    std::vector<TiledProperty> merged = o.properties;
    for (TiledProperty& p : d.properties) {
      auto same = std::find_if(merged.begin(), merged.end(),
                               [&](const TiledProperty& m) { return m.name == p.name; });
      if (same != merged.end()) {
        *same = std::move(p);
      } else {
        merged.push_back(std::move(p));
      }
    }
    d.properties = std::move(merged);
  }
  TiledObject obj;
  obj.id = d.id.value_or(0);
  obj.name = d.name.value_or("");
  obj.type = d.type.value_or("");
  obj.x = d.x.value_or(0);
  obj.y = d.y.value_or(0);
  obj.width = d.width.value_or(0);
  obj.height = d.height.value_or(0);
  obj.visible = d.visible.value_or(true);
  obj.templateFile = templateFile;
  obj.properties = std::move(d.properties);
  const std::string label = TiledObjectLabel(layerLabel, obj.id, obj.name);
  const std::string shape = d.shape.value_or("");
  if (shape != "" && shape != "point") {
    Fail(label, "is " + std::string(shape == "ellipse" ? "an " : "a ") + shape +
                    ": only rectangles, points and tile objects are placed (draw it as a "
                    "rectangle, or use a tile object for a picture)");
  }
  if (d.rotation.value_or(0) != 0) {
    Fail(At(label, "rotation"), "rotated objects are not supported: set the rotation to 0");
  }
  if (d.rawGid) {
    // Flips come off first because TilesetOf expects a bare id. An id of 0 is left alone and means
    // that the object shows no tile.
    obj.flips = TiledFlipsOf(*d.rawGid);
    obj.gid = *d.rawGid & ~kTiledFlipBits;
    if (obj.gid != 0 && !map.TilesetOf(obj.gid)) {
      Fail(At(label, "tile"),
           "the tile id " + std::to_string(obj.gid) + " belongs to no tileset of the map");
    }
  }
  return obj;
}

// PlaceChunk and the row and column arithmetic on a layer's ids rely on this exact match, as they
// do not check their indexes.
void MapReader::CheckCount(size_t got, size_t count, const std::string& where) const {
  if (got != count) {
    Fail(where, "has " + std::to_string(got) + " tiles, expected " + std::to_string(count) +
                    " (width × height)");
  }
}

namespace {

// Unpacks in one call into a buffer of fixed size, so a small input that expands enormously takes
// no more memory than the layer should need. Data that is too short still unpacks here and is
// caught by CheckCount.
Bytes Inflate(const MapReader& r, const Bytes& in, size_t expected, const std::string& where) {
  Bytes out(expected + 1);  // one byte more shows data that is too long
  z_stream z{};
  // 32 + MAX_WBITS: zlib or gzip, told apart by the header.
  if (inflateInit2(&z, 32 + MAX_WBITS) != Z_OK) r.Fail(where, "cannot start decompression");
  // zlib's field is not const in its default build, but inflate only reads the input.
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  // Z_FINISH asks for the whole stream at once, and Z_STREAM_END comes back only if it ended
  // within the buffer. For 4 cells the buffer is 17 bytes: a stream of exactly 17 passes here and
  // fails the multiple-of-4 test in DecodeText, while a longer one runs out of room.
  const int rc = inflate(&z, Z_FINISH);
  const size_t produced = out.size() - z.avail_out;
  // Must come before Fail, which throws and would otherwise leave zlib's memory allocated.
  inflateEnd(&z);
  if (rc != Z_STREAM_END) {
    r.Fail(where, z.avail_out == 0 ? "tile data longer than width × height"
                                   : "damaged compressed tile data");
  }
  out.resize(produced);
  return out;
}

}  // namespace

// Turns a layer's or chunk's text into exactly `count` ids. CSV is read straight from the text,
// without looking at `compression`; Base64 may be zlib, gzip or uncompressed.
std::vector<uint32_t> MapReader::DecodeText(std::string_view text, const std::string& encoding,
                                            const std::string& compression, size_t count,
                                            const std::string& where) const {
  std::vector<uint32_t> gids;
  if (encoding == "csv") {
    gids.reserve(count);
    size_t at = 0;
    while (at < text.size()) {
      at = text.find_first_not_of(" \t\r\n", at);
      if (at == std::string_view::npos) break;
      uint32_t id = 0;
      // from_chars skips no blanks, hence the search before it. For an unsigned type it refuses a
      // minus sign, and a number above 4294967295 is an error, not a wrapped value.
      const auto [end, ec] = std::from_chars(text.data() + at, text.data() + text.size(), id);
      if (ec != std::errc()) Fail(where, "expected tile ids (whole numbers from 0, up to 2^32)");
      gids.push_back(id);
      at = static_cast<size_t>(end - text.data());
      at = text.find_first_not_of(" \t\r\n", at);
      if (at == std::string_view::npos) break;
      if (text[at] != ',') Fail(where, "expected tile ids separated by commas");
      // A comma may end the text: "1,2," followed by a line break gives two ids, because the next
      // search finds nothing more.
      ++at;
      if (gids.size() > count) break;  // too many: said below, without reading them all
    }
  } else if (encoding == "base64") {
    std::string clean;
    clean.reserve(text.size());
    // Encoded text may be indented or split over lines in the file; those characters carry no
    // data.
    for (char c : text) {
      if (c != ' ' && c != '\n' && c != '\r' && c != '\t') clean.push_back(c);
    }
    Bytes bytes;
    try {
      bytes = Base64Decode(clean);
    } catch (const CryptoError& e) {
      Fail(where, e.what());
    }
    if (compression == "zlib" || compression == "gzip") {
      // Each cell takes 4 bytes, so this is the exact size expected.
      bytes = Inflate(*this, bytes, count * 4, where);
    } else if (!compression.empty()) {
      Fail(where, "unsupported compression \"" + compression +
                      "\": set the map's Tile Layer Format to CSV, or to Base64 with zlib or gzip");
    }
    if (bytes.size() % 4 != 0) Fail(where, "tile data is not a whole number of 32-bit ids");
    for (size_t i = 0; i + 3 < bytes.size(); i += 4) {
      // Ids are stored lowest byte first: 05 00 00 80 is 0x80000005, tile 5 with the top flip bit
      // set. Each byte is widened to unsigned before the shift, since a plain int has no room for
      // a value in its top bit.
      gids.push_back(static_cast<uint32_t>(bytes[i]) | static_cast<uint32_t>(bytes[i + 1]) << 8 |
                     static_cast<uint32_t>(bytes[i + 2]) << 16 |
                     static_cast<uint32_t>(bytes[i + 3]) << 24);
    }
  } else {
    Fail(where,
         "unsupported encoding \"" + encoding + "\": set the map's Tile Layer Format to CSV");
  }
  CheckCount(gids.size(), count, where);
  return gids;  // with their flip bits: AddTileLayer keeps them apart
}

}  // namespace tiled
}  // namespace miro
