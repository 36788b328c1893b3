// Tiled's JSON files: .tmj maps, .tsj tilesets, .tj templates, read into the shared records.
#include <climits>
#include <cmath>
#include <optional>

#include "platform/content/detail/TiledRead.h"
#include "platform/core/ContentError.h"
#include "platform/core/ContentJson.h"

namespace miro::tiled {
namespace {

using nlohmann::json;

/// Typed, bounded reads of one JSON file's fields, failing with its name.
struct Fields {
  // The name that errors from these reads carry. It is the only state here, so one const Fields
  // serves a whole file, nested groups and classes included.
  std::string file;

  // Marked noreturn because callers go straight on to dereference what the failed test would have
  // ruled out.
  [[noreturn]] void Fail(const std::string& where, const std::string& what) const {
    throw ContentError(file, where, what);
  }
  // The result refers into `j`, so it lives only as long as the parsed document does. Use List
  // instead where a missing key should read as an empty list.
  const json& Need(const json& j, const char* key, const std::string& where) const {
    auto it = j.find(key);
    if (it == j.end()) Fail(At(where, key), "missing");
    return *it;
  }
  // An empty result means only that the key is absent. A null, a string or a number written as 3.0
  // (which parses as a float) throws, so a mistyped value never passes for a default.
  std::optional<int> MaybeInt(const json& j, const char* key, const std::string& where) const {
    auto it = j.find(key);
    if (it == j.end()) return std::nullopt;
    if (!it->is_number_integer()) Fail(At(where, key), "expected a whole number");
    // Above the signed 64-bit range nlohmann keeps the number unsigned; read signed it would wrap.
    if (it->is_number_unsigned() ? it->get<uint64_t>() > uint64_t{INT_MAX}
                                 : (it->get<int64_t>() < INT_MIN || it->get<int64_t>() > INT_MAX)) {
      Fail(At(where, key), "the number " + it->dump() + " is out of range");
    }
    return static_cast<int>(it->get<int64_t>());
  }
  // Leaving out `fallback` makes the key required: Int(j, "tilewidth", at) throws "missing" when
  // there is none, while Int(j, "columns", at, 0) gives 0. The fallback does not excuse a value of
  // the wrong type or range.
  int Int(const json& j, const char* key, const std::string& where,
          std::optional<int> fallback = {}) const {
    if (auto v = MaybeInt(j, key, where)) return *v;
    if (!fallback) Fail(At(where, key), "missing");
    return *fallback;
  }
  /// A cell coordinate of a layer or chunk: bounded so that sums of coordinates and sizes never
  /// overflow.
  int Cell(const json& j, const char* key, const std::string& where,
           std::optional<int> fallback = {}) const {
    const int v = Int(j, key, where, fallback);
    if (v < -kMaxCellCoordinate || v > kMaxCellCoordinate) {
      Fail(At(where, key), "cell coordinate " + std::to_string(v) + " is out of range (at most " +
                               std::to_string(kMaxCellCoordinate) + " either way)");
    }
    return v;
  }
  /// A number within [-limit, limit]: non-finite numbers and numbers too large for a float are
  /// refused, never turned into infinity.
  std::optional<float> MaybeNumber(const json& j, const char* key, const std::string& where,
                                   double limit = kMaxPixels) const {
    auto it = j.find(key);
    if (it == j.end()) return std::nullopt;
    if (!it->is_number()) Fail(At(where, key), "expected a number");
    const double v = it->get<double>();
    if (!std::isfinite(v) || std::fabs(v) > limit) {
      // dump() writes the limit in its short JSON form, 1.0 where std::to_string would give
      // 1.000000.
      Fail(At(where, key),
           "the number " + it->dump() + " is out of range (at most " + json(limit).dump() + ")");
    }
    return static_cast<float>(v);
  }
  // The fallback stands in for an absent key only and is not itself held against `limit`.
  float Number(const json& j, const char* key, const std::string& where, float fallback,
               double limit = kMaxPixels) const {
    return MaybeNumber(j, key, where, limit).value_or(fallback);
  }
  std::optional<bool> MaybeBool(const json& j, const char* key, const std::string& where) const {
    auto it = j.find(key);
    if (it == j.end()) return std::nullopt;
    if (!it->is_boolean()) Fail(At(where, key), "expected true or false");
    return it->get<bool>();
  }
  // Absent and empty stay apart here, which object templates need: an instance whose name is ""
  // keeps the empty name, while one without the key takes the template's in FinishObject.
  std::optional<std::string> MaybeText(const json& j, const char* key,
                                       const std::string& where) const {
    auto it = j.find(key);
    if (it == j.end()) return std::nullopt;
    if (!it->is_string()) Fail(At(where, key), "expected a string");
    return it->get<std::string>();
  }
  // With the default fallback an absent key and an empty string look the same, so use this only
  // where that difference does not matter.
  std::string Text(const json& j, const char* key, const std::string& where,
                   const std::string& fallback = "") const {
    return MaybeText(j, key, where).value_or(fallback);
  }
  const json& List(const json& j, const char* key, const std::string& where) const {
    // Static because the function returns a reference: a local empty list would be gone before the
    // caller could loop over it.
    static const json empty = json::array();
    auto it = j.find(key);
    if (it == j.end()) return empty;
    if (!it->is_array()) Fail(At(where, key), "expected a list");
    return *it;
  }

  /// A class property's members as the JSON file has them: values only (their types are in the
  /// project's custom types), objects for classes inside.
  std::vector<TiledProperty> Members(const json& value, const std::string& where) const {
    // Calls itself for each object inside, so {"Star": {"points": 5}} gives a class member Star
    // holding an int member points = 5. Members come out in the order of nlohmann's object, which
    // sorts keys, not in the file's order.
    std::vector<TiledProperty> out;
    if (!value.is_object()) Fail(where, "expected the class's members");
    for (const auto& [name, v] : value.items()) {
      TiledProperty m;
      m.name = name;
      if (v.is_object()) {
        m.type = "class";
        m.members = Members(v, At(where, name));
      } else {
        // The integer test must come before is_number(), which is true for integers too. Whatever
        // is neither an object, a bool nor a number is labelled a string, with its JSON value kept
        // as it is.
        m.type = v.is_boolean()          ? "bool"
                 : v.is_number_integer() ? "int"
                 : v.is_number()         ? "float"
                                         : "string";
        m.value = v;
      }
      out.push_back(std::move(m));
    }
    return out;
  }

  std::vector<TiledProperty> Properties(const json& j, const std::string& where) const {
    std::vector<TiledProperty> out;
    const json& list = List(j, "properties", where);
    for (size_t i = 0; i < list.size(); ++i) {
      const json& p = list[i];
      // Until the name is known an error can only give the position, counted from 1; after that
      // the label switches to the name.
      const std::string at = At(where, "property " + std::to_string(i + 1));
      if (!p.is_object()) Fail(at, "expected an object");
      TiledProperty prop;
      prop.name = Text(p, "name", at);
      if (prop.name.empty()) Fail(at, "has no name");
      const std::string named = At(where, "property \"" + prop.name + "\"");
      prop.type = Text(p, "type", named, "string");
      prop.propertyType = Text(p, "propertytype", named);
      // A class property without a value reads as an empty object and so has no members. A plain
      // property without one holds JSON null.
      if (prop.type == "class") {
        prop.members = Members(p.value("value", json::object()), named);
      } else {
        prop.value = p.value("value", json());
      }
      out.push_back(std::move(prop));
    }
    return out;
  }

  // Reads the ids of a layer or chunk stored as a JSON array. Flip bits stay in the ids, as they
  // do in DecodeText, because AddTileLayer splits them off for both.
  std::vector<uint32_t> Numbers(const json& data, size_t count, const std::string& where,
                                const MapReader& r) const {
    if (!data.is_array()) Fail(where, "expected a list of tile ids");
    std::vector<uint32_t> gids;
    gids.reserve(data.size());
    for (const json& v : data) {
      // The parser stores whole numbers from 0 as unsigned, so -1 and 1.0 both fail this test.
      if (!v.is_number_unsigned()) Fail(where, "expected tile ids (whole numbers from 0)");
      const uint64_t id = v.get<uint64_t>();
      // Tested at 64 bits before narrowing: 4294967296 cast to 32 bits would become 0, an empty
      // cell.
      if (id > UINT32_MAX) Fail(where, "tile id out of range");
      gids.push_back(static_cast<uint32_t>(id));
    }
    r.CheckCount(gids.size(), count, where);
    return gids;
  }

  TiledTileset Tileset(const json& j, const std::filesystem::path& folder,
                       const std::string& where) const;
  ObjectDraft Object(const json& o, const std::string& where) const;
};

// Reads a tileset of its own file or one embedded in a map. With an empty `where` the label is
// built from the name, which is why the name is read first. firstgid and source are left for
// AddTileset or AddExternalTileset to fill, and these also run CheckTileset on the result.
TiledTileset Fields::Tileset(const json& j, const std::filesystem::path& folder,
                             const std::string& where) const {
  TiledTileset t;
  t.name = Text(j, "name", where);
  const std::string at = where.empty() ? "tileset \"" + t.name + "\"" : where;
  t.tileWidth = Int(j, "tilewidth", at);
  t.tileHeight = Int(j, "tileheight", at);
  // A missing column or tile count becomes 0 here and is refused later by CheckTileset, which
  // wants both above 0.
  t.columns = Int(j, "columns", at, 0);
  t.tileCount = Int(j, "tilecount", at, 0);
  t.margin = Int(j, "margin", at, 0);
  t.spacing = Int(j, "spacing", at, 0);
  t.properties = Properties(j, at);
  TilesetForm form{Text(j, "image", at), 0, 0, Text(j, "objectalignment", at, "unspecified")};
  if (const json* offset = j.contains("tileoffset") ? &j["tileoffset"] : nullptr) {
    form.offsetX = Number(*offset, "x", at, 0);
    form.offsetY = Number(*offset, "y", at, 0);
  }
  // Must run before the path is built: an empty image name joined to the folder would give the
  // folder itself and no longer look empty.
  CheckTilesetForm(form, file, at);
  // Relative to the folder of the file that holds the tileset. The path is tidied as text, without
  // touching the disk: "maps/../pictures/a.png" becomes "pictures/a.png".
  t.image = (folder / form.image).lexically_normal();
  const json& tiles = List(j, "tiles", at);
  for (size_t i = 0; i < tiles.size(); ++i) {
    const json& tj = tiles[i];
    if (!tj.is_object()) Fail(At(at, "tiles"), "expected objects");
    TiledTile tile;
    tile.id = Int(tj, "id", At(at, "tiles"));
    const std::string tw = At(at, "tile " + std::to_string(tile.id));
    if (tj.contains("image")) RefuseTilePicture(file, tw);
    tile.properties = Properties(tj, tw);
    const json& frames = List(tj, "animation", tw);
    for (const json& f : frames) {
      if (!f.is_object()) Fail(At(tw, "animation"), "expected frames");
      tile.animation.push_back(
          {Int(f, "tileid", At(tw, "animation")), Int(f, "duration", At(tw, "animation"))});
    }
    if (tj.contains("objectgroup")) {
      // Set by the presence of the group, even an empty one. FloorBoxes makes a whole solid cell
      // of a tile without a group, but nothing solid of a tile whose group has no objects.
      tile.hasShapes = true;
      const json& group = tj["objectgroup"];
      if (!group.is_object()) Fail(At(tw, "collision"), "expected an object layer");
      for (const json& o : List(group, "objects", At(tw, "collision"))) {
        if (!o.is_object()) Fail(At(tw, "collision"), "expected objects");
        // Shapes share the object reader but skip FinishObject, so an ellipse or a rotated
        // rectangle loads here. FloorBoxes refuses it once a cell of the layer it is given uses
        // the tile.
        tile.shapes.push_back(TileShape(Object(o, At(tw, "collision"))));
      }
    }
    t.tiles.push_back(std::move(tile));
  }
  return t;
}

// Leaves each field unset when its key is absent, instead of filling in defaults, so that
// FinishObject can tell what an instance sets from what it takes over from its template. `where`
// is empty for the object inside a template file.
ObjectDraft Fields::Object(const json& o, const std::string& where) const {
  ObjectDraft d;
  d.id = MaybeInt(o, "id", where);
  d.name = MaybeText(o, "name", where);
  const std::string at =
      where.empty() ? "object" : TiledObjectLabel(where, d.id.value_or(0), d.name.value_or(""));
  // "class" wins over "type" whenever the key is there, even with an empty value.
  d.type = MaybeText(o, "class", at);
  if (!d.type) d.type = MaybeText(o, "type", at);
  d.x = MaybeNumber(o, "x", at);
  d.y = MaybeNumber(o, "y", at);
  d.width = MaybeNumber(o, "width", at);
  d.height = MaybeNumber(o, "height", at);
  d.rotation = MaybeNumber(o, "rotation", at, 1e6);
  d.visible = MaybeBool(o, "visible", at);
  // A shape is marked by a key of its name, and a marker that is false counts as absent. With no
  // marker the shape stays unset, which TileShape and FinishObject take as a rectangle.
  for (const char* shape : {"point", "ellipse", "polygon", "polyline", "text"}) {
    auto it = o.find(shape);
    if (it == o.end() || (it->is_boolean() && !it->get<bool>())) continue;
    d.shape = shape;
  }
  if (o.contains("gid")) {
    const json& g = o["gid"];
    if (!g.is_number_unsigned() || g.get<uint64_t>() > UINT32_MAX)
      Fail(At(at, "tile"), "expected a tile id");
    // Kept with its flip bits: FinishObject splits them off, and templateGid carries them over
    // when it renumbers a template's tile.
    d.rawGid = static_cast<uint32_t>(g.get<uint64_t>());
  }
  d.templateSource = Text(o, "template", at);
  d.properties = Properties(o, at);
  return d;
}

/// A tile layer's cells: one grid, or chunks (an infinite map's) gathered into the grid around
/// them.
void ReadTileData(const json& l, TiledTileLayer& layer, const std::string& at, const Fields& f,
                  MapReader& r) {
  const std::string encoding = f.Text(l, "encoding", at, "csv");
  const std::string compression = f.Text(l, "compression", at);
  // The form of the data decides: a string goes through the encoding and compression, while a JSON
  // array already holds the ids, so both settings are ignored for it.
  auto decode = [&](const json& data, size_t count, const std::string& where) {
    return data.is_string()
               ? r.DecodeText(data.get<std::string>(), encoding, compression, count, where)
               : f.Numbers(data, count, where, r);
  };
  if (!l.contains("chunks")) {
    // This CellBox has x and y, unlike the one in TiledBuild.h with its column and row. The size
    // is checked before the two sides are multiplied and before any tile data is decoded.
    const CellBox box{f.Cell(l, "x", at, 0), f.Cell(l, "y", at, 0), f.Int(l, "width", at),
                      f.Int(l, "height", at)};
    r.CheckLayerSize(box, at);
    layer.x = box.x;
    layer.y = box.y;
    layer.width = box.width;
    layer.height = box.height;
    layer.gids =
        decode(f.Need(l, "data", at), static_cast<size_t>(box.width) * box.height, At(at, "data"));
    return;
  }
  const json& chunks = f.List(l, "chunks", at);
  // Two passes, because the grid can only be sized once the box of each chunk is known. The first
  // reads and bounds the boxes, SpanChunks then makes the grid, and the second decodes the ids
  // into it.
  std::vector<CellBox> boxes;
  for (size_t c = 0; c < chunks.size(); ++c) {
    const std::string cw = At(at, "chunk " + std::to_string(c + 1));
    if (!chunks[c].is_object()) f.Fail(cw, "expected an object");
    boxes.push_back({f.Cell(chunks[c], "x", cw), f.Cell(chunks[c], "y", cw),
                     f.Int(chunks[c], "width", cw), f.Int(chunks[c], "height", cw)});
    r.CheckChunk(boxes.back(), cw);
  }
  r.SpanChunks(layer, boxes, at);
  for (size_t c = 0; c < chunks.size(); ++c) {
    const std::string cw = At(at, "chunk " + std::to_string(c + 1));
    const CellBox& box = boxes[c];
    MapReader::PlaceChunk(layer, box,
                          decode(f.Need(chunks[c], "data", cw),
                                 static_cast<size_t>(box.width) * box.height, At(cw, "data")));
  }
}

// Walks the layers in file order and calls itself for groups. The map ends up with flat lists:
// what a group adds (path, offset, opacity, visibility) travels down in `group` and is folded into
// each layer when it is added.
void ReadLayers(const json& layers, const GroupState& group, const Fields& f, MapReader& r) {
  for (size_t i = 0; i < layers.size(); ++i) {
    const json& l = layers[i];
    if (!l.is_object()) f.Fail("layers", "expected objects");
    LayerHead head;
    head.name = f.Text(l, "name", "layer " + std::to_string(i + 1));
    const std::string at = head.label = TiledLayerLabel(group.path, head.name);
    const std::string type = f.Text(l, "type", at);
    // Done before the type is looked at, so parallax or a tint on a group is refused as well, not
    // lost when the group is flattened.
    r.CheckLook(f.Number(l, "parallaxx", at, 1), f.Number(l, "parallaxy", at, 1),
                l.contains("tintcolor"), at);
    head.id = f.Int(l, "id", at, 0);
    head.visible = f.MaybeBool(l, "visible", at).value_or(true);
    head.opacity = f.Number(l, "opacity", at, 1, 1);
    head.offsetX = f.Number(l, "offsetx", at, 0);
    head.offsetY = f.Number(l, "offsety", at, 0);
    if (type == "tilelayer") {
      auto layer = StartLayer<TiledTileLayer>(head);
      layer.properties = f.Properties(l, at);
      ReadTileData(l, layer, at, f, r);
      r.AddTileLayer(std::move(layer), group, at);
    } else if (type == "objectgroup") {
      auto layer = StartLayer<TiledObjectLayer>(head);
      layer.properties = f.Properties(l, at);
      for (const json& o : f.List(l, "objects", at)) {
        if (!o.is_object()) f.Fail(At(at, "objects"), "expected objects");
        layer.objects.push_back(r.FinishObject(f.Object(o, at), at));
      }
      r.AddObjectLayer(std::move(layer), group);
    } else if (type == "group") {
      // Enter also limits the nesting depth, which bounds this recursion however deeply a file
      // nests its groups.
      const GroupState inner = r.Enter(group, head, !f.Properties(l, at).empty());
      ReadLayers(f.List(l, "layers", at), inner, f, r);
    } else if (type == "imagelayer") {
      r.RefuseImageLayer(at);
    } else {
      f.Fail(At(at, "type"), "unknown layer type \"" + type + "\"");
    }
  }
}

}  // namespace

// Fills r.map in a fixed order: grid, tilesets, layers. Layers come last because adding a tile
// layer or finishing a tile object looks its ids up in the map's tilesets.
void ReadJsonMap(const std::string& text, MapReader& r) {
  const Fields f{r.File()};
  const json j = ParseContentJson(text, r.File());
  if (!j.is_object()) f.Fail("", "expected a Tiled map object");
  TiledMap& map = r.map;
  map.width = f.Int(j, "width", "");
  map.height = f.Int(j, "height", "");
  map.tileWidth = f.Int(j, "tilewidth", "");
  map.tileHeight = f.Int(j, "tileheight", "");
  map.infinite = f.MaybeBool(j, "infinite", "").value_or(false);
  // CheckGrid reads the sizes from r.map, so they have to be set by now.
  r.CheckGrid(f.Text(j, "orientation", "", "orthogonal"));
  map.properties = f.Properties(j, "");

  const json& tilesets = f.List(j, "tilesets", "");
  for (size_t i = 0; i < tilesets.size(); ++i) {
    const json& t = tilesets[i];
    const std::string where = "tileset " + std::to_string(i + 1);
    if (!t.is_object()) f.Fail(where, "expected an object");
    const int firstgid = f.Int(t, "firstgid", where);
    if (t.contains("source")) {
      r.AddExternalTileset(firstgid, f.Text(t, "source", where), where);
    } else {
      // An embedded tileset finds its picture from the map's own folder.
      r.AddTileset(firstgid, f.Tileset(t, r.Folder(), ""), where);
    }
  }
  // A map without "layers" is an error, while an empty list passes.
  const json& layers = f.Need(j, "layers", "");
  if (!layers.is_array()) f.Fail("layers", "expected a list");
  ReadLayers(layers, GroupState{}, f, r);
}

TiledTileset ReadJsonTileset(const std::string& text, const std::string& file,
                             const std::filesystem::path& folder) {
  const Fields f{file};
  const json j = ParseContentJson(text, file);
  if (!j.is_object()) f.Fail("", "expected a Tiled tileset object");
  return f.Tileset(j, folder, "");
}

TemplateDraft ReadJsonTemplate(const std::string& text, const std::string& file,
                               const std::filesystem::path& folder) {
  const Fields f{file};
  const json j = ParseContentJson(text, file);
  if (!j.is_object()) f.Fail("", "expected a Tiled object template");
  TemplateDraft t;
  t.file = file;
  t.object = f.Object(f.Need(j, "object", ""), "");
  // Refuses a template built on another template, so loading one never leads to a chain or a loop
  // of files.
  CheckTemplate(t);
  // Only a template that places a tile needs a tileset. firstgid is the template's own numbering,
  // which templateGid turns into the map's.
  if (j.contains("tileset")) {
    const json& ts = j["tileset"];
    if (!ts.is_object()) f.Fail("tileset", "expected an object");
    t.tilesetFirstgid = f.Int(ts, "firstgid", "tileset");
    // Joined and normalised the same way as in AddExternalTileset, because templateGid compares
    // the two as plain strings to see whether the map already has this tileset.
    t.tilesetSource = (folder / f.Text(ts, "source", "tileset")).lexically_normal().string();
  }
  return t;
}

}  // namespace miro::tiled
