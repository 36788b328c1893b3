// Tiled's own XML files: .tmx maps, .tsx tilesets, .tx templates, read with pugixml into the
// shared records. Every attribute is read strictly: a number that is not one is an error, never
// a quiet 0.
#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <optional>
#include <pugixml.hpp>

#include "platform/content/detail/TiledRead.h"
#include "platform/core/ContentError.h"
#include "platform/core/FloatChars.h"

namespace miro::tiled {
namespace {

using pugi::xml_node;

// Cuts spaces, tabs and line ends off both ends. The result is a view into the caller's string, so
// that string has to outlive it. Text of blanks alone gives an empty view, which the number
// readers test for and refuse.
std::string_view Trimmed(std::string_view s) {
  const size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string_view::npos) return {};
  const size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

/// Typed, bounded reads of one XML file's attributes, failing with its name.
struct Attributes {
  std::string file;

  // Since this never returns, callers such as MaybeFlag can end on it without a return value, and
  // Int can read its fallback right after the check.
  [[noreturn]] void Fail(const std::string& where, const std::string& what) const {
    throw ContentError(file, where, what);
  }
  // Keeps an absent attribute (nullopt) apart from one that is present but empty. A null node
  // counts as absent too, so callers may pass the result of child() unchecked.
  std::optional<std::string> MaybeText(xml_node n, const char* name) const {
    const pugi::xml_attribute a = n.attribute(name);
    if (!a) return std::nullopt;
    return std::string(a.value());
  }
  std::string Text(xml_node n, const char* name, const std::string& fallback = "") const {
    return MaybeText(n, name).value_or(fallback);
  }
  std::optional<int64_t> MaybeWhole(xml_node n, const char* name, const std::string& where) const {
    const auto text = MaybeText(n, name);
    if (!text) return std::nullopt;
    const std::string_view v = Trimmed(*text);
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
    // from_chars stops at the first character that is no digit, so "12px" leaves `end` short and
    // fails here. A number with too many digits is still read to its end and goes on to the range
    // test below.
    if (v.empty() || ec == std::errc::invalid_argument || end != v.data() + v.size()) {
      Fail(At(where, name), "expected a whole number, got \"" + *text + "\"");
    }
    // Holding the value to the range of int is what lets MaybeInt narrow it without loss:
    // 99999999999 fits in 64 bits but is refused here.
    if (ec == std::errc::result_out_of_range || value < INT_MIN || value > INT_MAX) {
      Fail(At(where, name), "the number " + *text + " is out of range");
    }
    return value;
  }
  std::optional<int> MaybeInt(xml_node n, const char* name, const std::string& where) const {
    if (auto v = MaybeWhole(n, name, where)) return static_cast<int>(*v);
    return std::nullopt;
  }
  // The fallback stands in only for an absent attribute; one that is present but malformed still
  // throws. Without a fallback the attribute is required.
  int Int(xml_node n, const char* name, const std::string& where,
          std::optional<int> fallback = {}) const {
    if (auto v = MaybeInt(n, name, where)) return *v;
    if (!fallback) Fail(At(where, name), "missing");
    return *fallback;
  }
  // A fallback goes through the same bounds as a value from the file.
  int Cell(xml_node n, const char* name, const std::string& where,
           std::optional<int> fallback = {}) const {
    const int v = Int(n, name, where, fallback);
    if (v < -kMaxCellCoordinate || v > kMaxCellCoordinate) {
      Fail(At(where, name), "cell coordinate " + std::to_string(v) + " is out of range (at most " +
                                std::to_string(kMaxCellCoordinate) + " either way)");
    }
    return v;
  }
  std::optional<float> MaybeNumber(xml_node n, const char* name, const std::string& where,
                                   double limit = kMaxPixels) const {
    const auto text = MaybeText(n, name);
    if (!text) return std::nullopt;
    return Number(*text, At(where, name), limit);
  }
  // Parses as double and tests the limit before narrowing, so the cast to float works on a value
  // already known to be finite and within bounds. "nan" and "inf" may parse as numbers, which is
  // why isfinite is tested as well.
  float Number(const std::string& text, const std::string& where, double limit) const {
    const std::string_view v = Trimmed(text);
    double value = 0;
    const auto [end, ec] = FloatFromChars(v.data(), v.data() + v.size(), value);
    if (v.empty() || ec == std::errc::invalid_argument || end != v.data() + v.size()) {
      Fail(where, "expected a number, got \"" + text + "\"");
    }
    if (ec == std::errc::result_out_of_range || !std::isfinite(value) || std::fabs(value) > limit) {
      Fail(where, "the number " + text + " is out of range (at most " +
                      nlohmann::json(limit).dump() + ")");
    }
    return static_cast<float>(value);
  }
  float Number(xml_node n, const char* name, const std::string& where, float fallback,
               double limit = kMaxPixels) const {
    return MaybeNumber(n, name, where, limit).value_or(fallback);
  }
  /// Tiled writes flags as 0 and 1 (visible, infinite).
  std::optional<bool> MaybeFlag(xml_node n, const char* name, const std::string& where) const {
    // The comparison is exact, with no trimming: " 1" or "True" is an error.
    const auto text = MaybeText(n, name);
    if (!text) return std::nullopt;
    if (*text == "1" || *text == "true") return true;
    if (*text == "0" || *text == "false") return false;
    Fail(At(where, name), "expected 0 or 1, got \"" + *text + "\"");
  }

  TiledProperty Property(xml_node p, const std::string& where, int depth) const {
    TiledProperty prop;
    prop.name = Text(p, "name");
    if (prop.name.empty()) Fail(where, "a property has no name");
    const std::string at = At(where, "property \"" + prop.name + "\"");
    // Tiled leaves the type out for strings, so an absent type means "string".
    prop.type = Text(p, "type", "string");
    prop.propertyType = Text(p, "propertytype");
    // A string of several lines is the element's text, not its value attribute.
    const std::string text = p.attribute("value") ? Text(p, "value") : p.text().get();
    if (prop.type == "class") {
      // Classes inside classes: bounded, as every nesting of what a file holds is.
      if (depth >= 16) Fail(at, "classes nested deeper than 16 levels");
      // Properties calls back into Property for each member, one level deeper. A class set
      // directly on an object is at depth 0, so classes at depths 0 to 15 are read and one at
      // depth 16 throws. The class itself keeps a null `value`; its content is in `members`.
      prop.members = Properties(p, at, depth + 1);
    } else if (prop.type == "int" || prop.type == "object") {
      // Not read through MaybeWhole, so an int property keeps the full 64-bit range: 3000000000 is
      // accepted here but would be refused as an attribute.
      const std::string_view v = Trimmed(text);
      int64_t value = 0;
      const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
      if (v.empty() || ec != std::errc() || end != v.data() + v.size()) {
        Fail(at, "expected a whole number, got \"" + text + "\"");
      }
      prop.value = value;
    } else if (prop.type == "float") {
      // The limit lies just under the largest float (about 3.4028e38), so the narrowing in Number
      // can't overflow. The value is stored with float precision: 0.1 ends up in the JSON as about
      // 0.1000000015.
      prop.value = Number(text, at, 3.4e38);
    } else if (prop.type == "bool") {
      if (text != "true" && text != "false")
        Fail(at, "expected true or false, got \"" + text + "\"");
      prop.value = text == "true";
    } else {
      // Strings, colours, file paths and types not named above keep their text as written, blanks
      // included. Colours and paths are converted later, when an object's properties become
      // template fields.
      prop.value = text;
    }
    return prop;
  }
  // A node without a <properties> child gives an empty list, as pugixml iterates over a null node
  // as over an empty one. File order is kept, and so are repeated names.
  std::vector<TiledProperty> Properties(xml_node n, const std::string& where, int depth = 0) const {
    std::vector<TiledProperty> out;
    for (xml_node p : n.child("properties").children("property")) {
      out.push_back(Property(p, where, depth));
    }
    return out;
  }

  TiledTileset Tileset(xml_node t, const std::filesystem::path& folder,
                       const std::string& where) const;
  ObjectDraft Object(xml_node o, const std::string& where) const;
};

// Serves both a tileset embedded in a map and the root of a .tsx file. It leaves `firstgid` and
// `source` at their defaults, because those depend on the map that uses the tileset. `folder` is
// the folder of the file the element came from, as the image path is relative to it.
TiledTileset Attributes::Tileset(xml_node n, const std::filesystem::path& folder,
                                 const std::string& where) const {
  TiledTileset t;
  t.name = Text(n, "name");
  const std::string at = where.empty() ? "tileset \"" + t.name + "\"" : where;
  t.tileWidth = Int(n, "tilewidth", at);
  t.tileHeight = Int(n, "tileheight", at);
  t.columns = Int(n, "columns", at, 0);
  t.tileCount = Int(n, "tilecount", at, 0);
  t.margin = Int(n, "margin", at, 0);
  t.spacing = Int(n, "spacing", at, 0);
  t.properties = Properties(n, at);
  // Without an <image> child the source is empty, and joining that to the folder would give the
  // folder itself. So the form goes to CheckTilesetForm before the path is built from it.
  TilesetForm form{Text(n.child("image"), "source"), 0, 0,
                   Text(n, "objectalignment", "unspecified")};
  if (xml_node offset = n.child("tileoffset")) {
    form.offsetX = Number(offset, "x", at, 0);
    form.offsetY = Number(offset, "y", at, 0);
  }
  CheckTilesetForm(form, file, at);
  // Resolved by text alone, without touching the disk: "../pictures/a.png" from "game/maps"
  // becomes "game/pictures/a.png".
  t.image = (folder / form.image).lexically_normal();
  for (xml_node tn : n.children("tile")) {
    TiledTile tile;
    tile.id = Int(tn, "id", At(at, "tile"));
    const std::string tw = At(at, "tile " + std::to_string(tile.id));
    // A picture on a single tile marks an image-collection tileset, which has no common sheet to
    // cut tiles from.
    if (tn.child("image")) RefuseTilePicture(file, tw);
    tile.properties = Properties(tn, tw);
    for (xml_node f : tn.child("animation").children("frame")) {
      tile.animation.push_back(
          {Int(f, "tileid", At(tw, "animation")), Int(f, "duration", At(tw, "animation"))});
    }
    if (xml_node group = tn.child("objectgroup")) {
      // Set by the group's presence alone, so an <objectgroup> without objects still counts.
      tile.hasShapes = true;
      for (xml_node o : group.children("object")) {
        tile.shapes.push_back(TileShape(Object(o, At(tw, "collision"))));
      }
    }
    t.tiles.push_back(std::move(tile));
  }
  return t;
}

// Makes a draft in which values the XML doesn't set stay unset, not zero, so an instance's own
// x="0" can be told from no x at all when a template is applied. Map objects, template objects and
// collision shapes all go through here.
ObjectDraft Attributes::Object(xml_node o, const std::string& where) const {
  ObjectDraft d;
  // The id and name come first because the label used in the later errors is made from them; an
  // error in the id itself can only name `where`.
  d.id = MaybeInt(o, "id", where);
  d.name = MaybeText(o, "name");
  const std::string at =
      where.empty() ? "object" : TiledObjectLabel(where, d.id.value_or(0), d.name.value_or(""));
  d.type = MaybeText(o, "class");
  // Read only when there is no "class" attribute; an empty class still wins over a type.
  if (!d.type) d.type = MaybeText(o, "type");
  d.x = MaybeNumber(o, "x", at);
  d.y = MaybeNumber(o, "y", at);
  d.width = MaybeNumber(o, "width", at);
  d.height = MaybeNumber(o, "height", at);
  // An angle, not a length, so it gets its own limit instead of the one for pixels.
  d.rotation = MaybeNumber(o, "rotation", at, 1e6);
  d.visible = MaybeFlag(o, "visible", at);
  // Tiled marks these kinds with a child element. A plain rectangle has none of them, so the
  // draft's shape is left untouched.
  for (const char* shape : {"point", "ellipse", "polygon", "polyline", "text"}) {
    if (o.child(shape)) d.shape = shape;
  }
  // Flip bits sit at the top of the id: tile 5 flipped horizontally is written 2147483653, more
  // than an int holds. Hence the unsigned 32-bit read instead of MaybeInt, which also refuses a
  // minus sign. The bits stay in `rawGid`.
  if (const auto gid = MaybeText(o, "gid")) {
    const std::string_view v = Trimmed(*gid);
    uint32_t raw = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), raw);
    if (v.empty() || ec != std::errc() || end != v.data() + v.size()) {
      Fail(At(at, "tile"), "expected a tile id, got \"" + *gid + "\"");
    }
    d.rawGid = raw;
  }
  d.templateSource = Text(o, "template");
  d.properties = Properties(o, at);
  return d;
}

// Fills the layer's cells from one block or from chunks. The presence of a <chunk> decides which,
// not the map's infinite flag. For a single block the layer's width and height must already be set
// and checked, as they give the expected cell count.
void ReadTileData(xml_node data, TiledTileLayer& layer, const std::string& at, const Attributes& a,
                  MapReader& r) {
  const std::string encoding = a.Text(data, "encoding");
  const std::string compression = a.Text(data, "compression");
  // Without an encoding, each cell is a <tile gid="..."/> element.
  auto cells = [&](xml_node holder, size_t count, const std::string& where) {
    if (!encoding.empty()) {
      return r.DecodeText(holder.text().get(), encoding, compression, count, where);
    }
    std::vector<uint32_t> gids;
    for (xml_node t : holder.children("tile")) {
      // Stops one id past the expected count: for 4 cells and 1000 elements the list ends at 5.
      // That is enough for CheckCount to see the excess without the list growing with the file.
      if (gids.size() > count) break;
      const int64_t gid = a.MaybeWhole(t, "gid", where).value_or(0);
      if (gid < 0) a.Fail(where, "expected tile ids (whole numbers from 0)");
      gids.push_back(static_cast<uint32_t>(gid));
    }
    r.CheckCount(gids.size(), count, where);
    return gids;
  };
  if (!data.child("chunk")) {
    // Widened before multiplying, since the product of two ints could overflow.
    layer.gids = cells(data, static_cast<size_t>(layer.width) * layer.height, At(at, "data"));
    return;
  }
  // Chunks take two passes. The bounding box has to be known before any cell has a place in the
  // grid: chunks 16 wide at x -16 and 0 make a grid 32 wide starting at -16.
  std::vector<CellBox> boxes;
  int n = 0;
  for (xml_node c : data.children("chunk")) {
    const std::string cw = At(at, "chunk " + std::to_string(++n));
    boxes.push_back(
        {a.Cell(c, "x", cw), a.Cell(c, "y", cw), a.Int(c, "width", cw), a.Int(c, "height", cw)});
    // Checked here because the second pass multiplies this width and height into a cell count.
    r.CheckChunk(boxes.back(), cw);
  }
  r.SpanChunks(layer, boxes, at);
  // The second pass walks the same chunks in the same order, so `n` is the index of the matching
  // box until the label's ++n turns it into the number counted from 1.
  n = 0;
  for (xml_node c : data.children("chunk")) {
    const CellBox& box = boxes[static_cast<size_t>(n)];
    const std::string cw = At(at, "chunk " + std::to_string(++n));
    MapReader::PlaceChunk(layer, box,
                          cells(c, static_cast<size_t>(box.width) * box.height, At(cw, "data")));
  }
}

// Walks the children in file order, which is the drawing order, and calls itself for groups.
// `group` carries what the enclosing groups pass down, so layers at any depth are added to the
// same flat lists in the reader.
void ReadLayers(xml_node parent, const GroupState& group, const Attributes& a, MapReader& r) {
  for (xml_node l : parent.children()) {
    const std::string kind = l.name();
    if (kind != "layer" && kind != "objectgroup" && kind != "group" && kind != "imagelayer") {
      continue;  // tilesets, properties, editor settings
    }
    LayerHead head;
    head.name = a.Text(l, "name");
    const std::string at = head.label = TiledLayerLabel(group.path, head.name);
    // An absent parallax factor reads as 1, meaning the layer moves with the map. For the tint
    // only its presence is passed on, whatever the colour.
    r.CheckLook(a.Number(l, "parallaxx", at, 1), a.Number(l, "parallaxy", at, 1),
                bool(l.attribute("tintcolor")), at);
    head.id = a.Int(l, "id", at, 0);
    head.visible = a.MaybeFlag(l, "visible", at).value_or(true);
    // The first 1 is the fallback and the second the limit, so an opacity of 1.5 is an error.
    head.opacity = a.Number(l, "opacity", at, 1, 1);
    head.offsetX = a.Number(l, "offsetx", at, 0);
    head.offsetY = a.Number(l, "offsety", at, 0);
    if (kind == "layer") {
      auto layer = StartLayer<TiledTileLayer>(head);
      layer.properties = a.Properties(l, at);
      layer.x = a.Cell(l, "x", at, 0);
      layer.y = a.Cell(l, "y", at, 0);
      layer.width = a.Int(l, "width", at, 0);
      layer.height = a.Int(l, "height", at, 0);
      xml_node data = l.child("data");
      if (!data) a.Fail(at, "has no tile data");
      // Has to come before ReadTileData, which derives the cell count from this size. With chunks
      // the size comes from their boxes instead, and each box has its own check.
      if (!data.child("chunk")) r.CheckLayerSize({layer.x, layer.y, layer.width, layer.height}, at);
      ReadTileData(data, layer, at, a, r);
      r.AddTileLayer(std::move(layer), group, at);
    } else if (kind == "objectgroup") {
      auto layer = StartLayer<TiledObjectLayer>(head);
      layer.properties = a.Properties(l, at);
      for (xml_node o : l.children("object")) {
        layer.objects.push_back(r.FinishObject(a.Object(o, at), at));
      }
      r.AddObjectLayer(std::move(layer), group);
    } else if (kind == "group") {
      // The group's properties are not kept; Enter only learns whether there are any. The state it
      // returns applies to this group's children alone, so the next sibling still gets `group`
      // unchanged.
      ReadLayers(l, r.Enter(group, head, !a.Properties(l, at).empty()), a, r);
    } else {
      r.RefuseImageLayer(at);
    }
  }
}

/// The document's root element of the expected name, or an error naming the file.
xml_node Root(pugi::xml_document& doc, const std::string& text, const std::string& file,
              const char* element) {
  // The nodes are handles into `doc`, which is why the caller owns it and must keep it alive while
  // using the returned root.
  const pugi::xml_parse_result result =
      doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!result) {
    const auto offset = static_cast<size_t>(std::max<ptrdiff_t>(0, result.offset));
    const size_t line =
        1 + static_cast<size_t>(std::count(
                text.begin(), text.begin() + static_cast<ptrdiff_t>(std::min(offset, text.size())),
                '\n'));
    throw ContentError(file, "line " + std::to_string(line),
                       std::string("malformed XML: ") + result.description());
  }
  xml_node root = doc.child(element);
  if (!root) {
    throw ContentError(file, "", std::string("expected a Tiled <") + element + "> element");
  }
  return root;
}

}  // namespace

void ReadXmlMap(const std::string& text, MapReader& r) {
  const Attributes a{r.File()};
  pugi::xml_document doc;
  const xml_node root = Root(doc, text, r.File(), "map");
  TiledMap& map = r.map;
  map.width = a.Int(root, "width", "");
  map.height = a.Int(root, "height", "");
  map.tileWidth = a.Int(root, "tilewidth", "");
  map.tileHeight = a.Int(root, "tileheight", "");
  map.infinite = a.MaybeFlag(root, "infinite", "").value_or(false);
  // A map that names no orientation counts as orthogonal.
  r.CheckGrid(a.Text(root, "orientation", "orthogonal"));
  map.properties = a.Properties(root, "");
  int index = 0;
  for (xml_node t : root.children("tileset")) {
    const std::string where = "tileset " + std::to_string(++index);
    const int firstgid = a.Int(t, "firstgid", where);
    // With a source, the map's element supplies only the first id and the path, and the rest is in
    // the named file. Otherwise the tileset is embedded, and its image is relative to the map's
    // folder.
    if (const auto source = a.MaybeText(t, "source")) {
      r.AddExternalTileset(firstgid, *source, where);
    } else {
      r.AddTileset(firstgid, a.Tileset(t, r.Folder(), ""), where);
    }
  }
  // Layers come last, once every tileset has been handed to the reader.
  ReadLayers(root, GroupState{}, a, r);
}

// The result keeps `firstgid` 1, as a .tsx holds no first id; the map that names the file supplies
// it. Everything is copied out of `doc`, so nothing refers to it after the return.
TiledTileset ReadXmlTileset(const std::string& text, const std::string& file,
                            const std::filesystem::path& folder) {
  const Attributes a{file};
  pugi::xml_document doc;
  return a.Tileset(Root(doc, text, file, "tileset"), folder, "");
}

TemplateDraft ReadXmlTemplate(const std::string& text, const std::string& file,
                              const std::filesystem::path& folder) {
  const Attributes a{file};
  pugi::xml_document doc;
  const xml_node root = Root(doc, text, file, "template");
  const xml_node object = root.child("object");
  if (!object) a.Fail("", "the template has no object");
  TemplateDraft t;
  t.file = file;
  t.object = a.Object(object, "");
  CheckTemplate(t);
  // Tiled writes this element for a template of a tile object. The object's gid counts from this
  // firstgid, not from the map's: gid 5 with firstgid 1 is tile 4 of the tileset. The source is
  // relative to the template's folder.
  if (xml_node ts = root.child("tileset")) {
    t.tilesetFirstgid = a.Int(ts, "firstgid", "tileset");
    t.tilesetSource = (folder / a.Text(ts, "source")).lexically_normal().string();
  }
  return t;
}

}  // namespace miro::tiled
