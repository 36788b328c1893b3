#include "platform/content/TiledBuild.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "platform/content/detail/TiledBuildParts.h"
#include "platform/core/ContentError.h"

namespace miro {

using nlohmann::json;

MapFrame FrameOf(const TiledMap& map) {
  if (!map.infinite) return {0, 0, map.width, map.height};
  // An infinite map has no edges of its own: its grid is the box around the cells in use in
  // any layer, as the editor shows them (the chunks around them are mostly empty).
  int minRow = INT32_MAX, maxRow = INT32_MIN, minColumn = INT32_MAX, maxColumn = INT32_MIN;
  for (const auto& l : map.tileLayers) {
    for (int r = 0; r < l.height; ++r) {
      for (int c = 0; c < l.width; ++c) {
        if (l.At(c, r) == 0) continue;
        minRow = std::min(minRow, l.y + r);
        maxRow = std::max(maxRow, l.y + r + 1);
        minColumn = std::min(minColumn, l.x + c);
        maxColumn = std::max(maxColumn, l.x + c + 1);
      }
    }
  }
  if (minRow == INT32_MAX) return {};
  return {minColumn, minRow, maxColumn - minColumn, maxRow - minRow};
}

std::string TiledFieldLabel(const std::string& label, std::string_view rest) {
  auto starts = [&](std::string_view prefix) {
    if (!rest.starts_with(prefix)) return false;
    rest.remove_prefix(prefix.size());
    return true;
  };
  if (rest.empty()) return label;
  if (starts(".template")) return label + ", its class (the template it places)";
  if (starts(".overrides.")) {
    const size_t end = std::min(rest.find('('), rest.find('.'));
    const std::string type(rest.substr(0, end));
    rest.remove_prefix(std::min(end, rest.size()));
    starts("(" + type + ")");  // the component's own name, as the field reader adds it
    if (rest.empty()) return label + ", its properties for " + type;
    return label + ", property \"" + type + std::string(rest) + "\"";
  }
  if (starts(".position")) return label + ", its position";
  if (starts(".children")) return label + ", its tile";
  if (starts(".components")) return label + ", its tiles";
  return label + std::string(rest);
}

namespace {

const TiledProperty* Find(const std::vector<TiledProperty>& props, std::string_view name) {
  for (const TiledProperty& p : props) {
    if (p.name == name) return &p;
  }
  return nullptr;
}

/// A tile by itself, as a tile object draws it: one cell of `size` world units centred on the
/// object's position.
json TileChild(uint32_t gid, uint8_t flips, Vec2 size, const json& sheets) {
  json tilemap = {{"type", "TileMap"},
                  {"left", -0.5f},
                  {"top", 0.5f},
                  {"width", 1},
                  {"height", 1},
                  {"cells", json::array({gid})},
                  {"flips", json::array({flips})},
                  {"tilesets", sheets}};
  return {{"name", "Tile"}, {"scale", {size.x, size.y}}, {"components", json::array({tilemap})}};
}

/// The map's tilesets as the TileMaps draw them: pictures named from the pictures folder, each
/// one there now (a missing picture is an error when the map is loaded, not when it is drawn),
/// animated tiles with their frames.
json Sheets(const TiledMap& map, const std::filesystem::path& pictureRoot) {
  json sheets = json::array();
  const auto root = pictureRoot.lexically_normal();
  for (const TiledTileset& t : map.tilesets) {
    const std::string file = t.source.empty() ? map.file : t.source;
    const std::string label = "tileset \"" + t.name + "\"";
    const auto relative = t.image.lexically_normal().lexically_relative(root);
    if (relative.empty() || *relative.begin() == "..") {
      throw ContentError(file, label,
                         "its picture " + t.image.string() +
                             " is not in the game's pictures folder (" + root.string() +
                             "): keep tileset pictures under it");
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(t.image, ec)) {
      throw ContentError(file, label,
                         "its picture " + t.image.string() +
                             " does not exist: put the picture there, or point the tileset at "
                             "its picture again (Tileset Properties, Image)");
    }
    tiled::RefuseProperties(t.properties, file, label, "the game reads no tileset properties");
    json animations = json::array();
    for (const TiledTile& tile : t.tiles) {
      tiled::RefuseProperties(tile.properties, file, label + ", tile " + std::to_string(tile.id),
                              "the game reads no tile properties");
      if (tile.animation.empty()) continue;
      json frames = json::array();
      for (const TiledFrame& f : tile.animation) {
        frames.push_back({{"tile", f.tile}, {"duration", f.duration / 1000.0}});
      }
      animations.push_back({{"tile", tile.id}, {"frames", std::move(frames)}});
    }
    json sheet = {{"firstgid", t.firstgid},   {"image", relative.generic_string()},
                  {"tileWidth", t.tileWidth}, {"tileHeight", t.tileHeight},
                  {"columns", t.columns},     {"tileCount", t.tileCount},
                  {"margin", t.margin},       {"spacing", t.spacing}};
    if (!animations.empty()) sheet["animations"] = std::move(animations);
    sheets.push_back(std::move(sheet));
  }
  return sheets;
}

}  // namespace

bool IsFloorLayer(const TiledTileLayer& layer) {
  const TiledProperty* collision = Find(layer.properties, "collision");
  return layer.name == "Floor" ||
         (collision && collision->value.is_boolean() && collision->value.get<bool>());
}

std::vector<MapChild> MapToObjects(const TiledMap& map, Vec2 origin,
                                   const std::filesystem::path& pictureRoot) {
  std::vector<MapChild> children;
  const float tw = static_cast<float>(map.tileWidth);
  const float th = static_cast<float>(map.tileHeight);
  // The grid's rows run down from the top of the map, and `origin` is its bottom-left corner.
  const MapFrame frame = FrameOf(map);
  const float top = origin.y + static_cast<float>(frame.rows);
  tiled::RefuseProperties(map.properties, map.file, "the map", "the game reads no map properties");
  const json sheets = Sheets(map, pictureRoot);

  int order = 0;
  for (const TiledTileLayer& layer : map.tileLayers) {
    const std::string label = TiledLayerLabel(layer.group, layer.name);
    const bool floor = IsFloorLayer(layer);
    if (floor && !layer.visible) {
      throw ContentError(map.file, label,
                         "the floor is hidden in the editor (its eye in the Layers panel is off, "
                         "or a group it is in is hidden), so the area would have no ground: show "
                         "it");
    }
    for (const TiledProperty& p : layer.properties) {
      if (p.name != "layer" && p.name != "order" && p.name != "tag" && p.name != "collision") {
        throw ContentError(map.file, label + ", property \"" + p.name + "\"",
                           "the game reads no such layer property (it reads layer, order, tag "
                           "and collision)");
      }
    }
    // The layer's offset moves its tiles and, for the floor, its colliders with them.
    const float left = origin.x + static_cast<float>(layer.x - frame.column) + layer.offsetX / tw;
    const float layerTop = top - static_cast<float>(layer.y - frame.row) - layer.offsetY / th;
    json tilemap = {{"type", "TileMap"},      {"left", left},
                    {"top", layerTop},        {"width", layer.width},
                    {"height", layer.height}, {"tilesets", sheets},
                    {"order", order++},       {"opacity", layer.opacity}};
    tilemap["cells"] = layer.gids;
    if (std::any_of(layer.flips.begin(), layer.flips.end(), [](uint8_t f) { return f != 0; })) {
      tilemap["flips"] = layer.flips;
    }
    if (const auto* p = Find(layer.properties, "order")) tilemap["order"] = p->value;
    json object = {{"name", layer.name}, {"components", json::array()}};
    if (!layer.visible) object["active"] = false;
    if (const auto* p = Find(layer.properties, "layer")) object["layer"] = p->value;
    if (const auto* p = Find(layer.properties, "tag")) {
      object["tag"] = p->value;
    } else if (layer.name == "Floor") {
      object["tag"] = "Floor";
    }
    if (floor) {
      // The area is as wide as the map as the editor frames it, not only its used floor cells:
      // a pit at the right end stays in the area.
      tilemap["frameColumn"] = frame.column - layer.x;
      tilemap["frameColumns"] = frame.columns;
    }
    object["components"].push_back(std::move(tilemap));
    if (floor) {
      for (const FloorBox& box : FloorBoxes(map, layer, label)) {
        const float cx = left + box.x + box.width / 2.0f;
        const float cy = layerTop - box.y - box.height / 2.0f;
        object["components"].push_back(
            {{"type", "BoxCollider"}, {"offset", {cx, cy}}, {"size", {box.width, box.height}}});
      }
    }
    children.push_back({std::move(object), label});
  }

  for (const TiledObjectLayer& layer : map.objectLayers) {
    const std::string layerLabel = TiledLayerLabel(layer.group, layer.name);
    tiled::RefuseProperties(layer.properties, map.file, layerLabel,
                            "the game reads no properties of object layers (set them on the "
                            "objects)");
    if (!layer.visible) continue;  // hidden in the editor: not in the game either
    for (const TiledObject& o : layer.objects) {
      if (!o.visible) continue;
      const std::string label = TiledObjectLabel(layerLabel, o.id, o.name);
      if (o.type.empty() && o.gid == 0) {
        throw ContentError(map.file, label,
                           "names no template: set its class (Type in Tiled 1.8) to the "
                           "template to place, such as Folder/Name under templates/");
      }
      // A tile object stands on its bottom-left corner; a rectangle hangs from its top-left.
      const float px = layer.offsetX + o.x + o.width / 2;
      const float py = layer.offsetY + (o.gid != 0 ? o.y - o.height / 2 : o.y + o.height / 2);
      const float x = origin.x + px / tw - static_cast<float>(frame.column);
      const float y = top - (py / th - static_cast<float>(frame.row));
      const Vec2 size{o.width / tw, o.height / th};
      if (o.type.empty()) {
        // A tile placed as an object, with no template: the picture alone.
        json tile = TileChild(o.gid, o.flips, size, sheets);
        tile["name"] = o.name.empty() ? "Tile" : o.name;
        tile["position"] = {x, y};
        tiled::RefuseProperties(o.properties, map.file, label,
                                "a tile object without a template has no fields to set");
        children.push_back({std::move(tile), label});
        continue;
      }
      json object = {{"template", o.type}, {"position", {x, y}}};
      if (o.gid != 0) object["children"] = json::array({TileChild(o.gid, o.flips, size, sheets)});
      if (!o.name.empty()) object["name"] = o.name;
      json overrides = tiled::ObjectOverrides(o, map, pictureRoot, label);
      if (!overrides.empty()) object["overrides"] = std::move(overrides);
      children.push_back({std::move(object), label});
    }
  }
  return children;
}

}  // namespace miro
