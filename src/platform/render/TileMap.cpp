/*
 * Holds a grid of global tile ids and answers what lies in a cell, which sheet it comes from and
 * which frame an animated tile shows. OnCreate must run after the fields are read: it fits the
 * cells to the grid, sets the bounds to the whole of it and prepares the sheets, whose look-up
 * tables TileAt depends on. CompressBounds later narrows the bounds to the cells in use. Look-ups
 * outside the grid give 0, the empty cell.
 */
#include "platform/render/TileMap.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/core/Fields.h"

namespace miro {
namespace {
// The largest grid a map may have, as the Tiled reader allows it.
constexpr int kMaxCells = 4000000;
// Tiled's tile ids leave the top three bits for the flips.
constexpr int kMaxTileId = (1 << 29) - 1;
constexpr int kMaxTilePixels = 1 << 16;
constexpr int kAllFlips = 7;  // the three flip bits
}  // namespace

void TileFrame::Describe(FieldReader& f) {
  f.Field("tile", tile, 0, kMaxTileId);
  f.Field("duration", duration, 0.001, 3600);
}

void TileAnimation::Describe(FieldReader& f) {
  f.Field("tile", tile, 0, kMaxTileId);
  f.Field("frames", frames);
}

void TileSheet::Describe(FieldReader& f) {
  f.Field("firstgid", firstgid, 1, kMaxTileId);
  f.Picture("image", image);
  f.Field("tileWidth", tileWidth, 1, kMaxTilePixels);
  f.Field("tileHeight", tileHeight, 1, kMaxTilePixels);
  f.Field("columns", columns, 1, kMaxTileId);
  f.Field("tileCount", tileCount, 0, kMaxTileId);
  f.Field("margin", margin, 0, kMaxTilePixels);
  f.Field("spacing", spacing, 0, kMaxTilePixels);
  f.Field("animations", animations);
}

void TileSheet::Prepare() {
  // Without animations the table stays empty, and TileAt hands every id straight back.
  animationOf.assign(animations.empty() ? 0 : static_cast<size_t>(std::max(0, tileCount)), -1);
  lengths.clear();
  for (size_t i = 0; i < animations.size(); ++i) {
    float length = 0;
    for (const TileFrame& frame : animations[i].frames) length += frame.duration;
    lengths.push_back(length);
    const int tile = animations[i].tile;
    // An animation with no frames or no length is never entered, because TileAt divides by the
    // length and reads the last frame. If two animations name the same tile, the later one wins.
    if (tile >= 0 && tile < tileCount && length > 0) {
      animationOf[static_cast<size_t>(tile)] = static_cast<int>(i);
    }
  }
}

int TileSheet::TileAt(int id, double time) const {
  if (id < 0 || static_cast<size_t>(id) >= animationOf.size()) return id;
  const int which = animationOf[static_cast<size_t>(id)];
  if (which < 0) return id;
  const TileAnimation& a = animations[static_cast<size_t>(which)];
  // Wraps the time into one round, then walks the frames: with frames of 0.1 s and 0.2 s, time
  // 0.75 wraps to 0.15, passes the first frame and stops in the second with 0.05 left.
  double at =
      std::fmod(std::max(0.0, time), static_cast<double>(lengths[static_cast<size_t>(which)]));
  for (const TileFrame& frame : a.frames) {
    if (at < frame.duration) return frame.tile < tileCount ? frame.tile : id;
    at -= frame.duration;
  }
  // Reached only when rounding leaves a sliver of time beyond the last frame.
  return a.frames.back().tile < tileCount ? a.frames.back().tile : id;
}

void TileMap::Describe(FieldReader& f) {
  f.Field("left", left, -bounds::kCoordinate, bounds::kCoordinate);
  f.Field("top", top, -bounds::kCoordinate, bounds::kCoordinate);
  f.Field("width", width, 0, kMaxCells);
  f.Field("height", height, 0, kMaxCells);
  // Multiplied in 64 bits, since two sides that each pass their own check can overflow an int
  // together.
  if (int64_t{width} * height > kMaxCells) f.Fail("width", "the grid has more than 4000000 cells");
  f.Field("cells", cells, 0, kMaxTileId);
  f.Field("flips", flips, 0, kAllFlips);
  f.Field("tilesets", tilesets);
  f.Field("order", order, -bounds::kOrder, bounds::kOrder);
  f.Field("opacity", opacity, 0, 1);
  f.Field("frameColumn", frameColumn, -kMaxCells, kMaxCells);
  f.Field("frameColumns", frameColumns, 0, kMaxCells);
}

void TileMap::OnCreate() {
  // A grid that does not match its size is cut or padded, never read past its end.
  cells.resize(static_cast<size_t>(std::max(0, width)) * static_cast<size_t>(std::max(0, height)),
               0);
  bounds = {0, 0, std::max(0, width), std::max(0, height)};
  for (TileSheet& sheet : tilesets) sheet.Prepare();
}

int TileMap::FlipsAt(int column, int row) const {
  if (column < 0 || row < 0 || column >= width || row >= height) return 0;
  const size_t i = static_cast<size_t>(row * width + column);
  // Unlike the cells, the flips are not resized to the grid, so a short or empty list reads as no
  // flip.
  return i < flips.size() ? flips[i] & 7 : 0;
}

int TileMap::At(int column, int row) const {
  if (column < 0 || row < 0 || column >= width || row >= height) return 0;
  const size_t i = static_cast<size_t>(row * width + column);
  return i < cells.size() ? cells[i] : 0;
}

void TileMap::CompressBounds() {
  int minC = INT_MAX, minR = INT_MAX, maxC = -1, maxR = -1;
  for (int r = 0; r < height; ++r) {
    for (int c = 0; c < width; ++c) {
      if (At(c, r) == 0) continue;
      minC = std::min(minC, c), maxC = std::max(maxC, c);
      minR = std::min(minR, r), maxR = std::max(maxR, r);
    }
  }
  // Both ends count: used columns 2 to 5 make a width of 4. A maxC still at -1 means that no cell
  // is used, which gives empty bounds.
  bounds = maxC < 0 ? CellBounds{} : CellBounds{minC, minR, maxC - minC + 1, maxR - minR + 1};
  if (frameColumns > 0) {
    bounds.column = frameColumn;
    bounds.width = frameColumns;
  }
}

const TileSheet* TileMap::SheetOf(int gid) const {
  const TileSheet* found = nullptr;
  for (const TileSheet& s : tilesets) {
    // The sheet with the highest firstgid not above the id wins, whatever the order of the list:
    // with sheets starting at 1 and 101, id 120 belongs to the second, as its tile 19.
    if (s.firstgid <= gid && (!found || s.firstgid > found->firstgid)) found = &s;
  }
  // An id past the end of its sheet has no picture: from 101 with 50 tiles, 150 is the last one
  // found and 151 gives nullptr.
  return found && gid - found->firstgid < found->tileCount ? found : nullptr;
}

}  // namespace miro
