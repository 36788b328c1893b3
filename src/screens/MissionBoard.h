#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Fields.h"
#include "platform/core/Handle.h"
#include "system/Missions.h"

namespace miro {
class Object;
class Text;
}  // namespace miro

/// The missions on a screen, one row each: its text, how far it has come ("3/5"), and a tick once
/// it is finished. The title shows the missions being chased; the result those the run just
/// played chased, with what it finished ticked, and a line for a colour it unlocked. A row is an
/// object with the children "Text", "Progress" and "Tick"; rows left over are hidden.
class MissionBoard final : public miro::Component {
 public:
  void Describe(miro::FieldReader& f) override;
  /// Shows the missions as the record has them now.
  void Show();

 protected:
  void OnStart() override;

 private:
  miro::DataRef<MissionTable> table;
  miro::DataRef<RunnerColorTable> colors;
  bool lastRun = false;  // the run just played (the result), not the missions chased now
  std::vector<miro::Handle<miro::Object>> rows;
  miro::Handle<miro::Text> unlockedText;
};
