#include "platform/content/TiledMap.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

#include "platform/core/ContentError.h"
#include "platform/core/ContentJson.h"
#include "platform/store/Crypto.h"

namespace miro {
namespace {

using nlohmann::json;

// Cell coordinates of layers and chunks: far beyond any level, far inside 32-bit sums.
constexpr int kMaxCellCoordinate = 1 << 24;
// Object positions and sizes in pixels.
constexpr double kMaxPixels = 1e8;
// Cells in one layer.
constexpr int64_t kMaxLayerCells = 4000000;

struct Reader {
  std::string file;

  [[noreturn]] void Fail(const std::string& field, const std::string& what) const {
    throw ContentError(file, field, what);
  }
  const json& Need(const json& j, const char* key, const std::string& where) const {
    auto it = j.find(key);
    if (it == j.end()) Fail(where.empty() ? key : where + "." + key, "missing");
    return *it;
  }
  int Int(const json& j, const char* key, const std::string& where,
          std::optional<int> fallback = {}) const {
    auto it = j.find(key);
    if (it == j.end()) {
      if (fallback) return *fallback;
      Fail(where.empty() ? key : where + "." + key, "missing");
    }
    const std::string at = where.empty() ? key : where + "." + key;
    if (!it->is_number_integer()) Fail(at, "expected a whole number");
    // Above the signed 64-bit range nlohmann keeps the number unsigned; read signed it would wrap.
    if (it->is_number_unsigned() ? it->get<uint64_t>() > uint64_t{INT_MAX}
                                 : (it->get<int64_t>() < INT_MIN || it->get<int64_t>() > INT_MAX)) {
      Fail(at, "the number " + it->dump() + " is out of range");
    }
    return static_cast<int>(it->get<int64_t>());
  }
  /// A number within [-limit, limit]: non-finite numbers and numbers too large for a float are
  /// refused, never turned into infinity.
  float Number(const json& j, const char* key, const std::string& where, float fallback,
               double limit = kMaxPixels) const {
    auto it = j.find(key);
    if (it == j.end()) return fallback;
    const std::string at = where.empty() ? key : where + "." + key;
    if (!it->is_number()) Fail(at, "expected a number");
    const double v = it->get<double>();
    if (!std::isfinite(v) || std::fabs(v) > limit) {
      Fail(at,
           "the number " + it->dump() + " is out of range (at most " + json(limit).dump() + ")");
    }
    return static_cast<float>(v);
  }
  bool Bool(const json& j, const char* key, const std::string& where, bool fallback) const {
    auto it = j.find(key);
    if (it == j.end()) return fallback;
    if (!it->is_boolean()) Fail(where.empty() ? key : where + "." + key, "expected true or false");
    return it->get<bool>();
  }
  /// A cell coordinate of a layer or chunk: bounded so that sums of coordinates and sizes never
  /// overflow.
  int Cell(const json& j, const char* key, const std::string& where,
           std::optional<int> fallback = {}) const {
    const int v = Int(j, key, where, fallback);
    if (v < -kMaxCellCoordinate || v > kMaxCellCoordinate) {
      Fail(where.empty() ? key : where + "." + key,
           "cell coordinate " + std::to_string(v) + " is out of range (at most " +
               std::to_string(kMaxCellCoordinate) + " either way)");
    }
    return v;
  }
  std::string Text(const json& j, const char* key, const std::string& where,
                   const std::string& fallback = "") const {
    auto it = j.find(key);
    if (it == j.end()) return fallback;
    if (!it->is_string()) Fail(where + "." + key, "expected a string");
    return it->get<std::string>();
  }

  std::vector<TiledProperty> Properties(const json& j, const std::string& where) const {
    std::vector<TiledProperty> out;
    auto it = j.find("properties");
    if (it == j.end()) return out;
    if (!it->is_array()) Fail(where + ".properties", "expected a list");
    for (size_t i = 0; i < it->size(); ++i) {
      const json& p = (*it)[i];
      const std::string at = where + ".properties[" + std::to_string(i) + "]";
      if (!p.is_object()) Fail(at, "expected an object");
      TiledProperty prop;
      prop.name = Text(p, "name", at);
      if (prop.name.empty()) Fail(at + ".name", "missing");
      prop.type = Text(p, "type", at, "string");
      prop.value = p.value("value", json());
      out.push_back(std::move(prop));
    }
    return out;
  }

  std::vector<uint32_t> Decode(const json& data, const std::string& encoding,
                               const std::string& compression, size_t count,
                               const std::string& where) const {
    std::vector<uint32_t> gids;
    if (encoding.empty() || encoding == "csv") {
      if (!data.is_array()) Fail(where, "expected a list of tile ids");
      gids.reserve(data.size());
      for (const json& v : data) {
        if (!v.is_number_unsigned()) Fail(where, "expected tile ids (whole numbers from 0)");
        const uint64_t id = v.get<uint64_t>();
        if (id > UINT32_MAX) Fail(where, "tile id out of range");
        gids.push_back(static_cast<uint32_t>(id));
      }
    } else if (encoding == "base64") {
      if (!data.is_string()) Fail(where, "expected base64 text");
      Bytes bytes;
      try {
        bytes = Base64Decode(data.get<std::string>());
      } catch (const CryptoError& e) {
        Fail(where, e.what());
      }
      if (compression == "zlib" || compression == "gzip") {
        bytes = Inflate(bytes, count * 4, where);
      } else if (!compression.empty()) {
        Fail(where, "unsupported compression \"" + compression + "\" (use none, zlib or gzip)");
      }
      if (bytes.size() % 4 != 0) Fail(where, "tile data is not a whole number of 32-bit ids");
      for (size_t i = 0; i + 3 < bytes.size(); i += 4) {
        gids.push_back(static_cast<uint32_t>(bytes[i]) | static_cast<uint32_t>(bytes[i + 1]) << 8 |
                       static_cast<uint32_t>(bytes[i + 2]) << 16 |
                       static_cast<uint32_t>(bytes[i + 3]) << 24);
      }
    } else {
      Fail(where, "unsupported encoding \"" + encoding + "\"");
    }
    if (gids.size() != count) {
      Fail(where, "has " + std::to_string(gids.size()) + " tiles, expected " +
                      std::to_string(count) + " (width × height)");
    }
    return gids;  // with their flip bits: the caller keeps them apart
  }

  Bytes Inflate(const Bytes& in, size_t expected, const std::string& where) const {
    Bytes out(expected + 1);  // one byte more shows data that is too long
    z_stream z{};
    // 32 + MAX_WBITS: zlib or gzip, told apart by the header.
    if (inflateInit2(&z, 32 + MAX_WBITS) != Z_OK) Fail(where, "cannot start decompression");
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&z, Z_FINISH);
    const size_t produced = out.size() - z.avail_out;
    inflateEnd(&z);
    if (rc != Z_STREAM_END) {
      Fail(where, z.avail_out == 0 ? "tile data longer than width × height"
                                   : "damaged compressed tile data");
    }
    out.resize(produced);
    return out;
  }

  TiledTileset Tileset(const json& j, const std::filesystem::path& folder, const std::string& where,
                       int firstgid) const;
};

TiledTileset Reader::Tileset(const json& j, const std::filesystem::path& folder,
                             const std::string& where, int firstgid) const {
  TiledTileset t;
  t.firstgid = firstgid;
  t.name = Text(j, "name", where);
  t.tileWidth = Int(j, "tilewidth", where);
  t.tileHeight = Int(j, "tileheight", where);
  t.columns = Int(j, "columns", where, 0);
  t.tileCount = Int(j, "tilecount", where, 0);
  t.margin = Int(j, "margin", where, 0);
  t.spacing = Int(j, "spacing", where, 0);
  const std::string image = Text(j, "image", where);
  if (image.empty())
    Fail(where + ".image", "missing (tilesets of single pictures are not supported)");
  t.image = (folder / image).lexically_normal();
  if (t.tileWidth <= 0 || t.tileHeight <= 0 || t.columns <= 0 || t.tileCount <= 0) {
    Fail(where, "tile size, columns and tile count must be above 0");
  }
  // Bounded so that a tile's place in the picture is computed without overflow.
  if (t.tileWidth > 4096 || t.tileHeight > 4096 || t.columns > 65536 || t.tileCount > (1 << 24) ||
      t.margin < 0 || t.margin > 4096 || t.spacing < 0 || t.spacing > 4096) {
    Fail(where, "tile size, columns, tile count, margin or spacing out of range");
  }
  return t;
}

std::string ReadText(const std::filesystem::path& file) {
  auto text = ReadContentFile(file);
  if (!text) throw ContentError(file.string(), "", "cannot open the file (no such file)");
  return *text;
}

json ParseJson(const std::string& text, const std::string& file) {
  return ParseContentJson(text, file);
}

}  // namespace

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

const TiledTileLayer* TiledMap::TileLayer(std::string_view name) const {
  for (const TiledTileLayer& l : tileLayers) {
    if (l.name == name) return &l;
  }
  return nullptr;
}

TiledMap ReadTiledMap(const std::filesystem::path& file) {
  return ParseTiledMap(ReadText(file), file.string(), file.parent_path());
}

TiledMap ParseTiledMap(const std::string& text, const std::string& fileName,
                       const std::filesystem::path& folder) {
  const Reader r{fileName};
  const json j = ParseJson(text, fileName);
  if (!j.is_object()) r.Fail("", "expected a Tiled map object");
  if (r.Text(j, "orientation", "", "orthogonal") != "orthogonal") {
    r.Fail("orientation", "only orthogonal maps are supported");
  }
  TiledMap map;
  map.file = fileName;
  map.width = r.Int(j, "width", "");
  map.height = r.Int(j, "height", "");
  map.tileWidth = r.Int(j, "tilewidth", "");
  map.tileHeight = r.Int(j, "tileheight", "");
  map.infinite = r.Bool(j, "infinite", "", false);
  if (map.tileWidth <= 0 || map.tileHeight <= 0 || map.tileWidth > 4096 || map.tileHeight > 4096) {
    r.Fail("tilewidth", "tile size must be 1 to 4096 pixels");
  }
  if (!map.infinite && (map.width <= 0 || map.height <= 0 || map.width > 100000 ||
                        map.height > 100000 || int64_t{map.width} * map.height > kMaxLayerCells)) {
    r.Fail("width", "map size out of range");
  }
  map.properties = r.Properties(j, "");

  const json& tilesets = j.value("tilesets", json::array());
  if (!tilesets.is_array()) r.Fail("tilesets", "expected a list");
  for (size_t i = 0; i < tilesets.size(); ++i) {
    const std::string where = "tilesets[" + std::to_string(i) + "]";
    const json& t = tilesets[i];
    if (!t.is_object()) r.Fail(where, "expected an object");
    const int firstgid = r.Int(t, "firstgid", where);
    if (firstgid < 1) r.Fail(where + ".firstgid", "must be 1 or more");
    if (t.contains("source")) {
      const std::filesystem::path source = folder / r.Text(t, "source", where);
      if (source.extension() == ".tsx") {
        r.Fail(where + ".source",
               "the tileset " + source.filename().string() +
                   " is in Tiled's XML format, which the game does not read: export it as "
                   "JSON (.tsj) and point the map at that file, or embed it in the map "
                   "(Embed Tileset in Tiled, or export the map with --embed-tilesets)");
      }
      const std::string sourceName = source.string();
      const Reader external{sourceName};
      try {
        const json tj = ParseJson(ReadText(source), sourceName);
        if (!tj.is_object()) external.Fail("", "expected a Tiled tileset object");
        map.tilesets.push_back(external.Tileset(tj, source.parent_path(), "", firstgid));
      } catch (const ContentError& e) {
        // Named from the map, which is what the designer opens.
        r.Fail(where + ".source", std::string("the tileset is bad: ") + e.what());
      }
    } else {
      map.tilesets.push_back(r.Tileset(t, folder, where, firstgid));
    }
  }

  const json& layers = r.Need(j, "layers", "");
  if (!layers.is_array()) r.Fail("layers", "expected a list");
  for (size_t i = 0; i < layers.size(); ++i) {
    const json& l = layers[i];
    const std::string where = "layers[" + std::to_string(i) + "]";
    if (!l.is_object()) r.Fail(where, "expected an object");
    const std::string type = r.Text(l, "type", where);
    const std::string name = r.Text(l, "name", where);
    const std::string at = where + "(" + name + ")";
    // What the editor shows but the game would draw otherwise: refused, with the way out.
    for (const char* key : {"parallaxx", "parallaxy"}) {
      if (r.Number(l, key, at, 1) != 1) {
        r.Fail(at + "." + key,
               "parallax factors are not supported (an area scrolls as one): set it to 1 and "
               "put far scenery in the stage's background");
      }
    }
    if (l.contains("tintcolor")) {
      r.Fail(at + ".tintcolor",
             "tint colours are not supported: colour the tiles in the tileset's picture, "
             "or remove the layer's tint");
    }
    const float offsetX = r.Number(l, "offsetx", at, 0);
    const float offsetY = r.Number(l, "offsety", at, 0);
    if (type == "tilelayer") {
      TiledTileLayer layer;
      layer.name = name;
      layer.visible = r.Bool(l, "visible", at, true);
      layer.offsetX = offsetX;
      layer.offsetY = offsetY;
      layer.opacity = r.Number(l, "opacity", at, 1, 1);
      layer.properties = r.Properties(l, at);
      const std::string encoding = r.Text(l, "encoding", at);
      const std::string compression = r.Text(l, "compression", at);
      if (l.contains("chunks")) {
        const json& chunks = l["chunks"];
        if (!chunks.is_array()) r.Fail(at + ".chunks", "expected a list");
        // The bounding box of all chunks becomes the layer's grid.
        int minX = INT_MAX, minY = INT_MAX, maxX = INT_MIN, maxY = INT_MIN;
        for (size_t c = 0; c < chunks.size(); ++c) {
          const std::string cw = at + ".chunks[" + std::to_string(c) + "]";
          if (!chunks[c].is_object()) r.Fail(cw, "expected an object");
          const int x = r.Cell(chunks[c], "x", cw), y = r.Cell(chunks[c], "y", cw);
          const int w = r.Int(chunks[c], "width", cw), h = r.Int(chunks[c], "height", cw);
          if (w <= 0 || h <= 0 || w > 4096 || h > 4096) r.Fail(cw, "chunk size out of range");
          minX = std::min(minX, x), minY = std::min(minY, y);
          maxX = std::max(maxX, x + w), maxY = std::max(maxY, y + h);
        }
        if (chunks.empty()) minX = minY = maxX = maxY = 0;
        // Each side is below 2^26, so the product fits.
        if (int64_t{maxX - minX} * (maxY - minY) > kMaxLayerCells) r.Fail(at, "layer too large");
        layer.x = minX;
        layer.y = minY;
        layer.width = maxX - minX;
        layer.height = maxY - minY;
        layer.gids.assign(static_cast<size_t>(layer.width) * layer.height, 0);
        for (size_t c = 0; c < chunks.size(); ++c) {
          const json& chunk = chunks[c];
          const std::string cw = at + ".chunks[" + std::to_string(c) + "]";
          const int x = chunk["x"].get<int>(), y = chunk["y"].get<int>();
          const int w = chunk["width"].get<int>(), h = chunk["height"].get<int>();
          const auto data = r.Decode(r.Need(chunk, "data", cw), encoding, compression,
                                     static_cast<size_t>(w) * h, cw + ".data");
          for (int row = 0; row < h; ++row) {
            for (int col = 0; col < w; ++col) {
              layer.gids[static_cast<size_t>((y - minY + row) * layer.width + (x - minX + col))] =
                  data[static_cast<size_t>(row * w + col)];
            }
          }
        }
      } else {
        layer.x = r.Cell(l, "x", at, 0);
        layer.y = r.Cell(l, "y", at, 0);
        layer.width = r.Int(l, "width", at);
        layer.height = r.Int(l, "height", at);
        if (layer.width <= 0 || layer.height <= 0 || layer.width > kMaxLayerCells ||
            layer.height > kMaxLayerCells || int64_t{layer.width} * layer.height > kMaxLayerCells) {
          r.Fail(at, "layer size out of range");
        }
        layer.gids = r.Decode(r.Need(l, "data", at), encoding, compression,
                              static_cast<size_t>(layer.width) * layer.height, at + ".data");
      }
      layer.flips.resize(layer.gids.size());
      for (size_t g = 0; g < layer.gids.size(); ++g) {
        layer.flips[g] = TiledFlipsOf(layer.gids[g]);
        layer.gids[g] &= ~kTiledFlipBits;
      }
      // Runs of one id are common (and compress to nothing): each id is looked up once a run.
      uint32_t known = 0;
      for (size_t g = 0; g < layer.gids.size(); ++g) {
        if (layer.gids[g] == known) continue;
        known = map.TilesetOf(layer.gids[g]) ? layer.gids[g] : 0;
        if (layer.gids[g] != 0 && known == 0) {
          r.Fail(at + ".data[" + std::to_string(g) + "]",
                 "tile id " + std::to_string(layer.gids[g]) + " belongs to no tileset");
        }
      }
      map.tileLayers.push_back(std::move(layer));
    } else if (type == "objectgroup") {
      TiledObjectLayer layer;
      layer.name = name;
      layer.visible = r.Bool(l, "visible", at, true);
      layer.offsetX = offsetX;
      layer.offsetY = offsetY;
      layer.properties = r.Properties(l, at);
      const json& objects = l.value("objects", json::array());
      if (!objects.is_array()) r.Fail(at + ".objects", "expected a list");
      for (size_t k = 0; k < objects.size(); ++k) {
        const json& o = objects[k];
        const std::string ow = at + ".objects[" + std::to_string(k) + "]";
        if (!o.is_object()) r.Fail(ow, "expected an object");
        TiledObject obj;
        obj.id = r.Int(o, "id", ow, 0);
        obj.name = r.Text(o, "name", ow);
        const std::string named =
            ow + "(" + (obj.name.empty() ? "id " + std::to_string(obj.id) : obj.name) + ")";
        if (o.contains("template")) {
          r.Fail(named + ".template",
                 "uses the object template " + r.Text(o, "template", named) +
                     ": object templates (.tx) are not read; detach it in Tiled "
                     "(Detach Template) or export the map with --detach-templates");
        }
        for (const char* shape : {"polygon", "polyline", "ellipse", "text"}) {
          if (o.contains(shape) && !(o[shape].is_boolean() && !o[shape].get<bool>())) {
            r.Fail(named + "." + shape,
                   std::string("is a ") + shape +
                       ": only rectangles, points and tile objects are supported");
          }
        }
        if (r.Number(o, "rotation", named, 0) != 0) {
          r.Fail(named + ".rotation", "rotated objects are not supported: set the rotation to 0");
        }
        obj.type = r.Text(o, "class", ow, r.Text(o, "type", ow));
        obj.x = r.Number(o, "x", ow, 0);
        obj.y = r.Number(o, "y", ow, 0);
        obj.width = r.Number(o, "width", ow, 0);
        obj.height = r.Number(o, "height", ow, 0);
        obj.visible = r.Bool(o, "visible", ow, true);
        if (o.contains("gid")) {
          const json& g = o["gid"];
          if (!g.is_number_unsigned() || g.get<uint64_t>() > UINT32_MAX)
            r.Fail(named + ".gid", "expected a tile id");
          const auto raw = static_cast<uint32_t>(g.get<uint64_t>());
          obj.flips = TiledFlipsOf(raw);
          obj.gid = raw & ~kTiledFlipBits;
          if (obj.gid != 0 && !map.TilesetOf(obj.gid)) {
            r.Fail(named + ".gid", "tile id " + std::to_string(obj.gid) + " belongs to no tileset");
          }
        }
        obj.properties = r.Properties(o, ow);
        layer.objects.push_back(std::move(obj));
      }
      map.objectLayers.push_back(std::move(layer));
    } else if (type == "group" || type == "imagelayer") {
      r.Fail(at, "layer type \"" + type + "\" is not supported in areas");
    } else {
      r.Fail(at + ".type", "unknown layer type \"" + type + "\"");
    }
  }
  return map;
}

}  // namespace miro
