#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/TestRuntime.h"

namespace testing_support {

/// An object placed in a test area: a template by path, at the middle of a column, `y` pixels
/// down from the map's top as Tiled places a point (480 stands an item on the ground, 512 an
/// enemy; each row above the ground is 64 less).
struct Placed {
  std::string type;
  double column = 0;
  double y = 480;
};

/// An area of 40 columns and 11 rows drawn for a test. `floor` says column by column what
/// stands there: '#' ground (its top three rows from the bottom), ' ' a pit, '|' a wall as high
/// as the area; columns past the string's end are ground. A pit at either end keeps a cell in
/// the top row, so that the area is still 40 wide.
struct TestArea {
  std::string name;
  std::string floor;
  std::vector<Placed> objects;
};

/// Lays the game's content out again with a stage table of known areas in place of the
/// authored one, so that what a run meets does not change when the game's areas, stages or
/// their tuning do. The run starts on `start`; stage N draws from the areas of stages[N - 1]
/// (the last one repeats past the end, as the game's own last stage does), which the game
/// shuffles: a stage of one area is that area five times over.
void WriteTestStages(TempAssets& game, const TestArea& start,
                     const std::vector<std::vector<TestArea>>& stages);

/// Sets fields of a form's parameters (data/Player/<form>Param.json) in the copied content,
/// for a test whose script is timed to them.
void PinFormParam(TempAssets& game, const std::string& form, const nlohmann::json& fields);

/// Flat ground all the way.
TestArea FlatArea(const std::string& name, std::vector<Placed> objects = {});
/// Forty columns with no ground: nothing gets over it, so a run that reaches it ends there.
TestArea Abyss();

}  // namespace testing_support
