#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Fields.h"
#include "system/Missions.h"

/// Counts a run's events towards the missions being chased: each move a mission event, a
/// finished one announced on the HUD, and at the run's end (its game over, or leaving it for the
/// title) the missions written with the finished ones replaced (MissionBook). On the in-game
/// manager; it counts only in a run the title started (not the demo's, nor a developer's
/// shortcut straight into a run).
class MissionTracker final : public miro::Component {
 public:
  void Describe(miro::FieldReader& f) override;

  /// The run counts from now on.
  void Begin();
  /// The run has ended: what it did is kept. Once; nothing without Begin.
  void End();

  struct Chase {
    const MissionTable::Mission* mission = nullptr;
    int32_t atStart = 0;  // progress when the run began
    int64_t count = 0;    // what this run counted (the highest level, for a level reached)
    int32_t progress = 0;
    bool done = false;
  };
  const std::vector<Chase>& Chased() const { return chased; }
  const miro::DataRef<MissionTable>& Table() const { return table; }

 protected:
  void OnDestroy() override;

 private:
  void hear(std::string_view type, std::string_view detail, int64_t n);

  miro::DataRef<MissionTable> table;
  miro::DataRef<RunnerColorTable> colors;
  std::vector<Chase> chased;
  bool counting = false;
};
