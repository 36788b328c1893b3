/*
 * Turns the events of a run into mission progress. Begin copies the active missions with their
 * stored progress and starts listening; hear updates the matching ones as events arrive; End stops
 * listening and passes the results to MissionBook. The counting flag pairs the two, so a repeated
 * Begin during the run or a repeated End does nothing.
 */
#include "ingame/MissionTracker.h"

#include <algorithm>
#include <string>

#include "frame/GameEvents.h"
#include "platform/core/Object.h"
#include "screens/FirstRunHints.h"
#include "system/SoundManager.h"

void MissionTracker::Describe(miro::FieldReader& f) {
  f.Field("table", table);
  f.Field("colors", colors);
}

void MissionTracker::Begin() {
  if (!table || counting) return;
  chased.clear();
  for (const MissionSlot& slot : MissionBook::Load(*table.Get()).active) {
    // A slot whose id is not in the table is left out, so hear and End can use the mission pointer
    // unchecked.
    if (const MissionTable::Mission* m = table->Find(slot.id))
      chased.push_back({m, slot.progress, 0, slot.progress, false});
  }
  counting = true;
  const miro::Handle<MissionTracker> self(this);
  GameEvents::SetListener([self](std::string_view type, std::string_view detail, int64_t n) {
    if (MissionTracker* tracker = self.Get()) tracker->hear(type, detail, n);
  });
}

void MissionTracker::hear(std::string_view type, std::string_view detail, int64_t n) {
  for (Chase& c : chased) {
    const MissionTable::Mission& m = *c.mission;
    if (c.done || m.event != type || (!m.detail.empty() && m.detail != detail)) continue;
    // Amounts of 3, 5 and 4 leave a reach mission's count at 5 and bring any other mission's to
    // 12.
    c.count = m.reach ? std::max(c.count, n) : c.count + n;
    const int32_t now = MissionBook::Advance(m, c.atStart, c.count);
    if (now == c.progress) continue;
    c.progress = now;
    c.done = now >= m.target;
    GameEvents::EmitMission(m.id, c.progress, m.target, c.done);
    if (c.done) {
      if (SoundManager* sound = SoundManager::GetInstance())
        sound->PlayOneShot(AudioKey::SE_Craft_Ready);
      if (FirstRunHints* hud = FirstRunHints::Current()) hud->Announce("Mission: " + m.text + "!");
    }
  }
}

void MissionTracker::End() {
  if (!counting) return;
  // Cleared at once, so the End from OnDestroy after a finished run does not write the missions
  // twice.
  counting = false;
  GameEvents::SetListener(nullptr);
  std::vector<MissionSlot> during;
  std::vector<std::string> done;
  for (const Chase& c : chased) {
    during.push_back({c.mission->id, c.progress});
    if (c.done) done.push_back(c.mission->id);
  }
  MissionBook::EndRun(*table.Get(), during, done, colors.Get());
}

void MissionTracker::OnDestroy() {
  // Left for the title from the pause: what the run did counts all the same.
  End();
}
