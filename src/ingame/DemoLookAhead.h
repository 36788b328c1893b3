#pragma once

#include <span>
#include <vector>

#include "platform/core/Math.h"
#include "platform/physics/Physics.h"

class Player;
class PlayerController;

/// The demo autopilot's eyes and its idea of what comes: what it sees ahead as boxes, and the
/// character followed through them, a physics step at a time, for a plan of taps.
namespace demo {

/// What the autopilot sees ahead, as boxes that move left with the ground (a killer on its way
/// at its own speed; what moves on its own in its area, along the way it says it will), and the
/// character's jump in its current form.
struct Scene {
  enum class Kind { Floor, Solid, Fragile, Hazard, Stompable, Spring };
  struct Box {
    miro::Bounds bounds;
    float vx = 0;  // units per scaled second
    Kind kind = Kind::Solid;
    int track = -1;         // its own way in its area (an index into `tracks`), or none
    float springSpeed = 0;  // a spring: how fast it throws the character up
    int springJumps = 0;    // and the jumps it leaves
  };
  std::vector<Box> boxes;
  // For each box that moves in its area, its offset at the end of every step of a plan.
  std::vector<std::vector<miro::Vec2>> tracks;
  miro::Bounds player;
  float vy = 0;
  int jumps = 0;
  int jumpNum = 2;
  float jumpSpeed = 18;
  float bounceSpeed = 13.5f;
  float gravity = 29.43f;
  bool harmless = false;  // an enemy-kill form breaks what it touches
  // A crafted form ends after `formLeft` scaled seconds: then the ground slows (or speeds) by
  // `slowDown`, and the runner's jumps come back.
  float formLeft = 1e9f;
  float slowDown = 0;
  float baseJumpSpeed = 14.2f;
  int baseJumpNum = 2;
};

/// How a plan of taps turns out: whether the character lives through it and ends where it can
/// go on (standing, or coming down on something), and how long it lived.
struct Outcome {
  bool safe = false;
  float lived = 0;
};

inline constexpr float kStep = 0.02f;    // the physics step, scaled seconds
inline constexpr float kHorizon = 1.5f;  // how far ahead a plan is followed
inline constexpr float kSettle = 1.2f;   // and then how long, without taps, to come down
inline constexpr int kSteps = static_cast<int>((kHorizon + kSettle) / kStep);

/// What the character sees ahead now, the ground coming at `speed`.
Scene Look(const Player& p, const PlayerController& controller, float speed);

/// Follows the character through the scene with taps at the given scaled times (ascending),
/// the dangerous boxes grown by `margin`.
Outcome Simulate(const Scene& scene, std::span<const float> taps, float margin);

}  // namespace demo
