#include "platform/content/TiledBuild.h"

#include <map>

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

/// Tiled writes colours as "#aarrggbb"; templates take "#rrggbbaa".
json PropertyValue(const TiledProperty& p) {
  if (p.type == "color" && p.value.is_string()) {
    const std::string s = p.value.get<std::string>();
    if (s.size() == 9) {
      // Built by appending: "#" + ... makes gcc 12 at -O3 warn falsely (-Wrestrict).
      std::string rgba = "#";
      rgba.append(s, 3, 6).append(s, 1, 2);
      return rgba;
    }
  }
  return p.value;
}

}  // namespace

json MapToObjects(const TiledMap& map, Vec2 origin, const std::filesystem::path& pictureRoot) {
  json children = json::array();
  // The grid's rows run down from the top of the map; for infinite maps the top is the highest
  // used row of any layer.
  int topRow = 0;
  int rows = map.height;
  if (map.infinite) {
    int minRow = INT32_MAX, maxRow = INT32_MIN;
    for (const auto& l : map.tileLayers) {
      minRow = std::min(minRow, l.y);
      maxRow = std::max(maxRow, l.y + l.height);
    }
    topRow = map.tileLayers.empty() ? 0 : minRow;
    rows = map.tileLayers.empty() ? 0 : maxRow - minRow;
  }
  const float top = origin.y + static_cast<float>(rows);

  json sheets = json::array();
  const auto root = pictureRoot.lexically_normal();
  for (const TiledTileset& t : map.tilesets) {
    const auto relative = t.image.lexically_normal().lexically_relative(root);
    if (relative.empty() || *relative.begin() == "..") {
      throw ContentError(map.file, "tilesets", "the picture " + t.image.string() +
                                                   " is not under " + root.string());
    }
    sheets.push_back({{"firstgid", t.firstgid}, {"image", relative.generic_string()},
                      {"tileWidth", t.tileWidth}, {"tileHeight", t.tileHeight},
                      {"columns", t.columns}, {"tileCount", t.tileCount},
                      {"margin", t.margin}, {"spacing", t.spacing}});
  }

  int order = 0;
  for (const TiledTileLayer& layer : map.tileLayers) {
    const std::string where = "layer " + layer.name;
    json cells = json::array();
    for (uint32_t gid : layer.gids) cells.push_back(gid);
    const float left = origin.x + static_cast<float>(layer.x);
    const float layerTop = top - static_cast<float>(layer.y - topRow);
    json tilemap = {{"type", "TileMap"}, {"left", left}, {"top", layerTop},
                    {"width", layer.width}, {"height", layer.height}, {"cells", cells},
                    {"tilesets", sheets}, {"order", order++}, {"opacity", layer.opacity}};
    if (const auto* p = Find(layer.properties, "order")) tilemap["order"] = p->value;
    json object = {{"name", layer.name}, {"components", json::array({tilemap})}};
    if (!layer.visible) object["active"] = false;
    if (const auto* p = Find(layer.properties, "layer")) object["layer"] = p->value;
    const TiledProperty* collision = Find(layer.properties, "collision");
    const bool isFloor = layer.name == "Floor" ||
                         (collision && collision->value.is_boolean() && collision->value.get<bool>());
    if (const auto* p = Find(layer.properties, "tag")) {
      object["tag"] = p->value;
    } else if (layer.name == "Floor") {
      object["tag"] = "Floor";
    }
    if (isFloor) {
      for (const CellBox& box : MergeCells(layer)) {
        const float cx = left + box.column + box.width / 2.0f;
        const float cy = layerTop - box.row - box.height / 2.0f;
        object["components"].push_back({{"type", "BoxCollider"},
                                        {"offset", {cx, cy}},
                                        {"size", {box.width, box.height}}});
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
    for (const TiledObject& o : layer.objects) {
      const std::string where = "layer " + layer.name + ", object " + std::to_string(o.id);
      if (o.type.empty()) {
        throw ContentError(map.file, where, "names no template (set its type or class)");
      }
      const float x = origin.x + (o.x + o.width / 2) / static_cast<float>(map.tileWidth);
      const float y = top - ((o.y + o.height / 2) / static_cast<float>(map.tileHeight) -
                             static_cast<float>(topRow));
      json object = {{"template", o.type}, {"position", {x, y}}};
      if (!o.name.empty()) object["name"] = o.name;
      json overrides = json::object();
      for (const TiledProperty& p : o.properties) {
        const auto dot = p.name.find('.');
        if (dot == std::string::npos || dot == 0 || dot + 1 == p.name.size()) {
          throw ContentError(map.file, where + ".properties." + p.name,
                             "expected \"ComponentType.field\"");
        }
        overrides[p.name.substr(0, dot)][p.name.substr(dot + 1)] = PropertyValue(p);
      }
      if (!overrides.empty()) object["overrides"] = overrides;
      children.push_back(object);
    }
  }
  return children;
}

}  // namespace miro
