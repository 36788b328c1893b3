#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Fields.h"
#include "platform/core/Math.h"
#include "system/SaveSingleton.h"

namespace miro {
struct AnimationPack;
}

/// The goals a player chases across runs, a data asset ("Missions/MissionTable"): each counts one
/// kind of the run's events (their type, and a detail such as the form crafted or the kind of
/// pickup), within one run or over all runs, up to its target. A few are chased at a time, in
/// the table's order; a finished one is replaced by the next.
struct MissionTable {
  struct Mission {
    std::string id;
    std::string text;    // what the player reads: "Trample 5 slimes in one run"
    std::string event;   // the event type counted: trample, craft, pickup, stage, score, jump, ...
    std::string detail;  // only events with this detail count ("" for any): "Rocket", "star"
    int target = 1;
    bool inOneRun = false;  // the count starts again at every run (its best run is kept)
    bool reach = false;     // the event's number is a level reached (stage, score), not a count
    void Describe(miro::FieldReader& f);
  };
  std::vector<Mission> missions;
  int active = 3;  // chased at a time
  void Describe(miro::FieldReader& f);

  const Mission* Find(std::string_view id) const;
};

/// The runner's colours, a data asset ("Player/RunnerColors"): each with the animation pack the
/// runner is drawn with, the picture folder its parts come from, and how many missions must be
/// finished before it can be chosen. The first is the runner as it comes.
struct RunnerColorTable {
  struct RunnerColor {
    std::string name;
    miro::DataRef<miro::AnimationPack> pack;
    std::string pictures;  // "character/" or "character/colors/mint/"
    int unlockAt = 0;
    miro::Color swatch;
    void Describe(miro::FieldReader& f);
  };
  std::vector<RunnerColor> colors;
  void Describe(miro::FieldReader& f);
  /// How many colours the finished missions have unlocked (the first always is).
  int Unlocked(int finished) const;
};

/// A mission being chased and how far it has come.
struct MissionSlot {
  std::string id;
  int32_t progress = 0;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(MissionSlot, id, progress)

/// The player's missions, saved in the encrypted save store
/// ("<data>/SaveData/MissionProgress.bytes").
struct MissionProgress final : SaveSingleton<MissionProgress> {
  std::vector<MissionSlot> active;    // being chased, in the order shown
  std::vector<std::string> finished;  // every mission finished, oldest first
  std::vector<MissionSlot> lastRun;   // the last run's missions as it ended (the result shows them)
  std::vector<std::string> lastDone;  // those the last run finished
  int32_t lastUnlocked = 0;           // colours the last run unlocked
  NLOHMANN_DEFINE_TYPE_INTRUSIVE_WITH_DEFAULT(MissionProgress, active, finished, lastRun, lastDone,
                                              lastUnlocked)
};

/// The missions of the data directory: read once, set right against the table, and written after
/// every run.
namespace MissionBook {

/// The record, read from its file on first use in this data directory. A file that cannot be
/// read (damaged, a wrong key) is reported, kept aside as "<file>.damaged-N" and a new record
/// started; missions the table no longer has are dropped, repeats removed, progress kept within
/// 0 and the target, and the active list filled from the table.
MissionProgress& Load(const MissionTable& table);
/// Writes the record; a failure is reported and the run goes on.
void Save();
/// Forgets the record read, so the next Load reads the file again (a new data directory).
void Forget();

/// The progress an event makes on a mission: its new progress from the old one and the run's
/// count so far (the event already counted in it).
int32_t Advance(const MissionTable::Mission& mission, int32_t before, int64_t runCount);

/// After a run: the finished missions are replaced by the next ones, the run's missions kept for
/// the result, and the record written. `done` lists the ids the run finished.
void EndRun(const MissionTable& table, const std::vector<MissionSlot>& during,
            const std::vector<std::string>& done, const RunnerColorTable* colors);

}  // namespace MissionBook
