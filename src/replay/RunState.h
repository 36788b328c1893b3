#pragma once

#include <cstdint>

#include "frame/SceneTakeOverData.h"
#include "replay/Replay.h"

/// The run being played in the current runtime, as replays see it.
namespace RunState {

/// A run's managers are there (an in-game scene is loaded).
bool InRun();
/// The run has ended (its game over has been called).
bool IsOver();
/// The run's result as its game over records it: its values now.
ResultToTakeOverData Result();
/// A hash of what the run is now: every body and collider of the physics world (where, how
/// fast), the runner and its form, jumps, crafts, score, multipliers, pickups and blocks held,
/// the stage and its speed, the time scale, the run's time from `runStart` and the random
/// numbers drawn. Two runs that hash alike at every check went the same way.
uint32_t Hash(double runStart);
/// Where the runner is (in steps of Replay::kTrackUnit) and its form.
Replay::Place RunnerPlace();

}  // namespace RunState
