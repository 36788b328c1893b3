#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/content/TiledMap.h"

/// How far the runner gets with its jumps, worked out from its own numbers the way the physics
/// moves it: a tap sets the vertical speed to 0 and pushes for one fixed step, gravity pulls
/// every step, and the ground comes at the stage speed.
struct JumpNumbers {
  float jumpPower = 0;     // the tap's push (PlayerController.jumpPower × the form's factor)
  float throwPower = 0;    // a push that starts the flight in place of the first tap (a spring)
  float mass = 1;          // the character's body
  float gravityScale = 1;  // on the physics' gravity
  float stageSpeed = 0;    // units a second the ground comes at
  int jumpCount = 1;       // jumps between landings
  float width = 0;         // the character's collider
};

/// What the jumps reach: for a climb of `rise` cells (negative: a drop), the most cells of
/// ground that may lie between the edge it leaves and the edge it lands on.
class JumpReach {
 public:
  explicit JumpReach(const JumpNumbers& numbers);
  /// The highest climb, in cells above the ground it leaves.
  float Highest() const { return highest; }
  /// The widest gap for a climb of `rise` cells; negative when the climb is out of reach.
  float Gap(float rise) const;

 private:
  std::vector<float> gaps;  // by half cell of rise, from kLowest
  float highest = 0;
};

/// Something in an area that carries or throws the runner, in cells from the area's left edge
/// and up from its bottom: the span and height of its top where it was placed; a moving
/// platform's path to the far end of its travel (its top stands at either end); a spring's
/// throw, which takes the place of the runner's jumps from its top.
struct AreaRide {
  float x0 = 0, x1 = 0, height = 0;
  float travelX = 0, travelY = 0;
  std::shared_ptr<const JumpReach> throws;
};

/// A place in an area that the runner cannot get past, or an object out of the area.
struct AreaWarning {
  std::string where;  // layer "Floor", column 12; or an object's label
  std::string what;
  bool error = false;  // the area cannot work at all (no floor)
};

/// The places in an area's floor that the runner cannot cross, from its left edge to its right
/// edge (where the next area's ground is taken to stand as high as this one's first ground), and
/// the objects that stand outside the area's frame; an error for a map with no floor layer.
/// What carries or throws the runner counts as ground. Empty when the area can be crossed.
std::vector<AreaWarning> CheckArea(const miro::TiledMap& map, const JumpReach& reach,
                                   const std::vector<AreaRide>& rides = {});
