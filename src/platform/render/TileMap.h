#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace miro {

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

  void Describe(FieldReader& f);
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

  void Describe(FieldReader& f) override;

  int At(int column, int row) const;
  /// The flip bits of a cell (0 outside the grid or without flips).
  int FlipsAt(int column, int row) const;
  /// Shrinks the bounds to the cells in use.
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
