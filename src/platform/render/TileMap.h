#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace miro {

/// One frame of an animated tile: a tile of the same sheet (numbered from 0), shown for
/// `duration` seconds.
struct TileFrame {
  int tile = 0;
  float duration = 0.1f;

  void Describe(FieldReader& f);
};

/// A tile of a sheet (numbered from 0) that plays its frames over and over, on the game's
/// scaled time.
struct TileAnimation {
  int tile = 0;
  std::vector<TileFrame> frames;

  void Describe(FieldReader& f);
};

/// One tileset picture of a tile map: tiles of tileWidth × tileHeight pixels in rows of
/// `columns`, with `margin` around and `spacing` between them.
struct TileSheet {
  int firstgid = 1;
  std::string image;  // under assets/pictures
  int tileWidth = 0;
  int tileHeight = 0;
  int columns = 1;
  int tileCount = 0;
  int margin = 0;
  int spacing = 0;
  std::vector<TileAnimation> animations;

  void Describe(FieldReader& f);
  /// The tile (numbered from 0) that tile `id` shows `time` seconds into the game: the frame of
  /// its animation then, or itself. Needs Prepare first.
  int TileAt(int id, double time) const;
  /// Makes the look-up of animated tiles (once, when the tile map is made).
  void Prepare();

 private:
  std::vector<int> animationOf;  // by tile: index in `animations`, or -1
  std::vector<float> lengths;    // by animation: its frames' total duration
};

/// The used cells of a tile map: columns and rows from the top left, and their extent.
struct CellBounds {
  int column = 0;
  int row = 0;
  int width = 0;
  int height = 0;
};

/// A grid of tiles, one world unit per cell (times the object's scale), drawn from tileset
/// pictures. Cells are global tile ids row by row from the top; 0 is empty. `flips` (when not
/// empty) turns each cell's tile as Tiled does: bit 1 flips it over its diagonal (x and y
/// swapped) first, then bit 4 mirrors it left to right and bit 2 top to bottom. The grid's
/// top-left corner is at (left, top) in the object's space.
class TileMap final : public Component {
 public:
  float left = 0;
  float top = 0;
  int width = 0;
  int height = 0;
  std::vector<int> cells;
  std::vector<int> flips;
  std::vector<TileSheet> tilesets;
  int order = 0;  // drawing order among tile maps, higher in front
  float opacity = 1;
  /// The columns of the map as the editor frames it, from the grid's column `frameColumn`
  /// (0 columns: none). When set, CompressBounds keeps these columns and shrinks only the rows:
  /// an area is as wide as its map, empty columns at either end included.
  int frameColumn = 0;
  int frameColumns = 0;

  void Describe(FieldReader& f) override;

  int At(int column, int row) const;
  /// The flip bits of a cell (0 outside the grid or without flips).
  int FlipsAt(int column, int row) const;
  /// Shrinks the bounds to the cells in use (the rows only, when the map's frame is set).
  void CompressBounds();
  /// The used cells' bounds (after CompressBounds; the whole grid before).
  const CellBounds& Bounds() const { return bounds; }
  /// The bounds' size in cells: width, height, and 1.
  Vec3 CellBoundsSize() const {
    return {static_cast<float>(bounds.width), static_cast<float>(bounds.height), 1};
  }
  const TileSheet* SheetOf(int gid) const;

 protected:
  void OnCreate() override;

 private:
  CellBounds bounds;
};

}  // namespace miro
