// The floor's solid boxes: whole cells merged into few boxes, and the collision rectangles drawn
// on tiles in the tileset editor.
#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "platform/content/TiledBuild.h"
#include "platform/core/ContentError.h"

namespace miro {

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

/// A rectangle drawn on a tile, in fractions of the tile from its top left, turned as the cell
/// turns its tile: the diagonal flip first, then the mirrors.
FloorBox Turned(const TiledTileShape& s, const TiledTileset& t, uint8_t flips) {
  FloorBox b{s.x / static_cast<float>(t.tileWidth), s.y / static_cast<float>(t.tileHeight),
             s.width / static_cast<float>(t.tileWidth),
             s.height / static_cast<float>(t.tileHeight)};
  if (flips & kTiledFlipDiagonal) b = {b.y, b.x, b.height, b.width};
  if (flips & kTiledFlipHorizontal) b.x = 1 - b.x - b.width;
  if (flips & kTiledFlipVertical) b.y = 1 - b.y - b.height;
  // Within the cell: a shape drawn past the tile's edge is cut at it.
  const float x0 = std::clamp(b.x, 0.0f, 1.0f), y0 = std::clamp(b.y, 0.0f, 1.0f);
  const float x1 = std::clamp(b.x + b.width, 0.0f, 1.0f);
  const float y1 = std::clamp(b.y + b.height, 0.0f, 1.0f);
  return {x0, y0, x1 - x0, y1 - y0};
}

bool Near(float a, float b) {
  return std::fabs(a - b) < 1e-4f;
}

}  // namespace

std::vector<FloorBox> FloorBoxes(const TiledMap& map, const TiledTileLayer& layer,
                                 const std::string& label) {
  // Cells whose tiles have no shapes are whole boxes; the others add their rectangles.
  TiledTileLayer whole = layer;
  std::vector<FloorBox> parts;
  for (int row = 0; row < layer.height; ++row) {
    for (int col = 0; col < layer.width; ++col) {
      const uint32_t gid = layer.At(col, row);
      if (gid == 0) continue;
      const TiledTileset* set = map.TilesetOf(gid);
      const TiledTile* tile = set ? set->Tile(static_cast<int>(gid) - set->firstgid) : nullptr;
      if (!tile || !tile->hasShapes) continue;
      const size_t at = static_cast<size_t>(row * layer.width + col);
      whole.gids[at] = 0;
      for (const TiledTileShape& s : tile->shapes) {
        if (s.kind != "rectangle" || s.rotation != 0) {
          throw ContentError(
              map.file, label,
              "the tile " + std::to_string(tile->id) + " of the tileset \"" + set->name +
                  "\" (at column " + std::to_string(layer.x + col) + ", row " +
                  std::to_string(layer.y + row) + ") has " +
                  (s.rotation != 0 ? std::string("a rotated") : "a " + s.kind) +
                  " collision shape: the floor is made of upright rectangles: draw its shape as "
                  "rectangles in the tileset's Tile Collision Editor");
        }
        const FloorBox b = Turned(s, *set, layer.flips.empty() ? 0 : layer.flips[at]);
        if (b.width <= 0 || b.height <= 0) continue;
        const float c = static_cast<float>(col), r = static_cast<float>(row);
        // A rectangle over the whole tile is a whole cell, merged with its neighbours.
        if (Near(b.x, 0) && Near(b.y, 0) && Near(b.width, 1) && Near(b.height, 1)) {
          whole.gids[at] = gid;
        } else {
          parts.push_back({c + b.x, r + b.y, b.width, b.height});
        }
      }
    }
  }
  std::vector<FloorBox> out;
  for (const CellBox& c : MergeCells(whole)) {
    out.push_back({static_cast<float>(c.column), static_cast<float>(c.row),
                   static_cast<float>(c.width), static_cast<float>(c.height)});
  }
  // Rectangles side by side at the same height join, so the runner does not catch on their
  // seams (a row of half-height planks is one box).
  std::sort(parts.begin(), parts.end(), [](const FloorBox& a, const FloorBox& b) {
    if (!Near(a.y, b.y)) return a.y < b.y;
    if (!Near(a.height, b.height)) return a.height < b.height;
    return a.x < b.x;
  });
  const size_t firstPart = out.size();
  for (const FloorBox& p : parts) {
    FloorBox* last = out.size() > firstPart ? &out.back() : nullptr;
    if (last && Near(last->y, p.y) && Near(last->height, p.height) &&
        Near(last->x + last->width, p.x)) {
      last->width = p.x + p.width - last->x;
    } else {
      out.push_back(p);
    }
  }
  return out;
}

}  // namespace miro
