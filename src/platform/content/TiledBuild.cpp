#include "platform/content/TiledBuild.h"

#include <algorithm>
#include <climits>
#include <map>
#include <utility>

#include "platform/core/ContentError.h"

namespace miro {

using nlohmann::json;

std::vector<CellBox> MergeCells(const TiledTileLayer& layer) {
  std::vector<CellBox> done;
  std::map<std::pair<int, int>, CellBox> open;  // by (column, width): boxes the last row extends
  for (int row = 0; row < layer.height; ++row) {
    std::map<std::pair<int, int>, CellBox> next;
    for (int c = 0; c < layer.width;) {
      if (layer.At(c, row) == 0) {
        ++c;
        continue;
      }
      int end = c;
      while (end < layer.width && layer.At(end, row) != 0) ++end;
      const auto key = std::make_pair(c, end - c);
      auto it = open.find(key);
      if (it != open.end()) {
        CellBox box = it->second;
        ++box.height;
        next[key] = box;
        open.erase(it);
      } else {
        next[key] = CellBox{c, row, end - c, 1};
      }
      c = end;
    }
    for (auto& [_, box] : open) done.push_back(box);
    open = std::move(next);
  }
  for (auto& [_, box] : open) done.push_back(box);
  std::sort(done.begin(), done.end(), [](const CellBox& a, const CellBox& b) {
    return a.row != b.row ? a.row < b.row : a.column < b.column;
  });
  return done;
}

namespace {

const TiledProperty* Find(const std::vector<TiledProperty>& props, std::string_view name) {
  for (const TiledProperty& p : props) {
    if (p.name == name) return &p;
  }
  return nullptr;
}

/// Tiled writes colours as "#aarrggbb"; templates take "#rrggbbaa". File properties are written
/// relative to the map; the game's fields name pictures from the pictures folder, templates and
/// data assets from theirs without ".json", maps from the maps folder.
json PropertyValue(const TiledProperty& p, const TiledMap& map,
                   const std::filesystem::path& pictureRoot, const std::string& where) {
  if (p.type == "color" && p.value.is_string()) {
    const std::string s = p.value.get<std::string>();
    if (s.size() == 9) {
      // Built by appending: "#" + ... makes gcc 12 at -O3 warn falsely (-Wrestrict).
      std::string rgba = "#";
      rgba.append(s, 3, 6).append(s, 1, 2);
      return rgba;
    }
  }
  if (p.type == "file" && p.value.is_string() && !p.value.get<std::string>().empty()) {
    const std::filesystem::path file =
        (std::filesystem::path(map.file).parent_path() / p.value.get<std::string>())
            .lexically_normal();
    std::filesystem::path assets = pictureRoot.lexically_normal();
    if (assets.filename().empty()) assets = assets.parent_path();  // "pictures/" read as "pictures"
    assets = assets.parent_path();
    struct Folder {
      const char* name;
      bool dropJson;
    };
    for (const Folder f : {Folder{"pictures", false}, Folder{"templates", true},
                           Folder{"data", true}, Folder{"maps", false}}) {
      const auto relative = file.lexically_relative(assets / f.name);
      if (relative.empty() || *relative.begin() == "..") continue;
      std::filesystem::path named = relative;
      if (f.dropJson && named.extension() == ".json") named.replace_extension();
      return named.generic_string();
    }
    throw ContentError(map.file, where,
                       "the file " + file.string() +
                           " is not in the game's pictures, templates, "
                           "data or maps folder");
  }
  return p.value;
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

}  // namespace

json MapToObjects(const TiledMap& map, Vec2 origin, const std::filesystem::path& pictureRoot) {
  json children = json::array();
  const float tw = static_cast<float>(map.tileWidth);
  const float th = static_cast<float>(map.tileHeight);
  // The grid's rows run down from the top of the map, and `origin` is its bottom-left corner.
  // An infinite map has no edges of its own: its grid is the box around the cells in use in
  // any layer, as the editor shows them (the chunks around them are mostly empty).
  int topRow = 0;
  int leftColumn = 0;
  int rows = map.height;
  if (map.infinite) {
    int minRow = INT32_MAX, maxRow = INT32_MIN, minColumn = INT32_MAX;
    for (const auto& l : map.tileLayers) {
      for (int r = 0; r < l.height; ++r) {
        for (int c = 0; c < l.width; ++c) {
          if (l.At(c, r) == 0) continue;
          minRow = std::min(minRow, l.y + r);
          maxRow = std::max(maxRow, l.y + r + 1);
          minColumn = std::min(minColumn, l.x + c);
        }
      }
    }
    const bool used = minRow != INT32_MAX;
    topRow = used ? minRow : 0;
    leftColumn = used ? minColumn : 0;
    rows = used ? maxRow - minRow : 0;
  }
  const float top = origin.y + static_cast<float>(rows);

  json sheets = json::array();
  const auto root = pictureRoot.lexically_normal();
  for (const TiledTileset& t : map.tilesets) {
    const auto relative = t.image.lexically_normal().lexically_relative(root);
    if (relative.empty() || *relative.begin() == "..") {
      throw ContentError(map.file, "tilesets",
                         "the picture " + t.image.string() + " is not under " + root.string());
    }
    sheets.push_back({{"firstgid", t.firstgid},
                      {"image", relative.generic_string()},
                      {"tileWidth", t.tileWidth},
                      {"tileHeight", t.tileHeight},
                      {"columns", t.columns},
                      {"tileCount", t.tileCount},
                      {"margin", t.margin},
                      {"spacing", t.spacing}});
  }

  int order = 0;
  for (const TiledTileLayer& layer : map.tileLayers) {
    const std::string where = "layer " + layer.name;
    json cells(layer.gids);
    // The layer's offset moves its tiles and, for the floor, its colliders with them.
    const float left = origin.x + static_cast<float>(layer.x - leftColumn) + layer.offsetX / tw;
    const float layerTop = top - static_cast<float>(layer.y - topRow) - layer.offsetY / th;
    json tilemap = {{"type", "TileMap"},      {"left", left},
                    {"top", layerTop},        {"width", layer.width},
                    {"height", layer.height}, {"tilesets", sheets},
                    {"order", order++},       {"opacity", layer.opacity}};
    tilemap["cells"] = std::move(cells);  // the layer's cells, moved, not copied into the list
    if (std::any_of(layer.flips.begin(), layer.flips.end(), [](uint8_t f) { return f != 0; })) {
      tilemap["flips"] = layer.flips;
    }
    if (const auto* p = Find(layer.properties, "order")) tilemap["order"] = p->value;
    json object = {{"name", layer.name}, {"components", json::array()}};
    object["components"].push_back(std::move(tilemap));
    if (!layer.visible) object["active"] = false;
    if (const auto* p = Find(layer.properties, "layer")) object["layer"] = p->value;
    const TiledProperty* collision = Find(layer.properties, "collision");
    const bool isFloor = layer.name == "Floor" || (collision && collision->value.is_boolean() &&
                                                   collision->value.get<bool>());
    if (const auto* p = Find(layer.properties, "tag")) {
      object["tag"] = p->value;
    } else if (layer.name == "Floor") {
      object["tag"] = "Floor";
    }
    if (isFloor) {
      for (const CellBox& box : MergeCells(layer)) {
        const float cx = left + box.column + box.width / 2.0f;
        const float cy = layerTop - box.row - box.height / 2.0f;
        object["components"].push_back(
            {{"type", "BoxCollider"}, {"offset", {cx, cy}}, {"size", {box.width, box.height}}});
      }
    }
    for (const TiledProperty& p : layer.properties) {
      if (p.name != "layer" && p.name != "order" && p.name != "tag" && p.name != "collision") {
        throw ContentError(map.file, where + ".properties." + p.name,
                           "unknown layer property (layer, order, tag, collision)");
      }
    }
    children.push_back(object);
  }

  for (const TiledObjectLayer& layer : map.objectLayers) {
    if (!layer.visible) continue;  // hidden in the editor: not in the game either
    for (const TiledObject& o : layer.objects) {
      if (!o.visible) continue;
      const std::string where = "layer " + layer.name + ", object " + std::to_string(o.id);
      if (o.type.empty() && o.gid == 0) {
        throw ContentError(map.file, where, "names no template (set its type or class)");
      }
      // A tile object stands on its bottom-left corner; a rectangle hangs from its top-left.
      const float px = layer.offsetX + o.x + o.width / 2;
      const float py = layer.offsetY + (o.gid != 0 ? o.y - o.height / 2 : o.y + o.height / 2);
      const float x = origin.x + px / tw - static_cast<float>(leftColumn);
      const float y = top - (py / th - static_cast<float>(topRow));
      if (o.type.empty()) {
        // A tile placed as an object, with no template: the picture alone.
        json tile = TileChild(o.gid, o.flips, {o.width / tw, o.height / th}, sheets);
        tile["name"] = o.name.empty() ? "Tile" : o.name;
        tile["position"] = {x, y};
        children.push_back(tile);
        continue;
      }
      json object = {{"template", o.type}, {"position", {x, y}}};
      if (o.gid != 0)
        object["children"] =
            json::array({TileChild(o.gid, o.flips, {o.width / tw, o.height / th}, sheets)});
      if (!o.name.empty()) object["name"] = o.name;
      json overrides = json::object();
      for (const TiledProperty& p : o.properties) {
        const auto dot = p.name.find('.');
        if (dot == std::string::npos || dot == 0 || dot + 1 == p.name.size()) {
          throw ContentError(map.file, where + ".properties." + p.name,
                             "expected \"ComponentType.field\"");
        }
        overrides[p.name.substr(0, dot)][p.name.substr(dot + 1)] =
            PropertyValue(p, map, pictureRoot, where + ".properties." + p.name);
      }
      if (!overrides.empty()) object["overrides"] = overrides;
      children.push_back(object);
    }
  }
  return children;
}

}  // namespace miro
