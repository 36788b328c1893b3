/*
 * Fills a fixed set of authored rows from the player's stored mission progress, once at start and
 * again whenever Show is called. The lastRun setting picks the list: the missions as the last run
 * left them, with ticks and a line about a new colour, or the active ones without either. Rows
 * left over are hidden.
 */
#include "screens/MissionBoard.h"

#include <algorithm>
#include <string>

#include "platform/core/Object.h"
#include "platform/ui/Text.h"

void MissionBoard::Describe(miro::FieldReader& f) {
  f.Field("table", table);
  f.Field("colors", colors);
  f.Field("lastRun", lastRun);
  f.Field("rows", rows);
  f.Field("unlockedText", unlockedText);
}

void MissionBoard::OnStart() {
  Show();
}

namespace {

void SetText(miro::Object& row, const char* child, const std::string& text) {
  if (miro::Object* o = row.Find(child)) {
    if (miro::Text* t = o->GetComponent<miro::Text>()) t->SetText(text);
  }
}

}  // namespace

void MissionBoard::Show() {
  if (!table) return;
  const MissionProgress& p = MissionBook::Load(*table.Get());
  const std::vector<MissionSlot>& shown = lastRun ? p.lastRun : p.active;
  size_t at = 0;
  for (const MissionSlot& slot : shown) {
    const MissionTable::Mission* m = table->Find(slot.id);
    // A mission the table no longer has is passed over without using up a row, so the list shows
    // no gap; slots beyond the last row are dropped.
    if (!m || at >= rows.size()) continue;
    miro::Object* row = rows[at++].Get();
    if (!row) continue;
    const bool done =
        lastRun && std::find(p.lastDone.begin(), p.lastDone.end(), slot.id) != p.lastDone.end();
    row->SetActive(true);
    SetText(*row, "Text", m->text);
    // Progress is capped at the target: 7 of 5 reads "5/5".
    SetText(*row, "Progress",
            std::to_string(std::min(slot.progress, m->target)) + "/" + std::to_string(m->target));
    if (miro::Object* tick = row->Find("Tick")) tick->SetActive(done);
  }
  for (; at < rows.size(); ++at) {
    if (miro::Object* row = rows[at].Get()) row->SetActive(false);
  }
  if (miro::Text* line = unlockedText.Get()) {
    // The newest colour the last run unlocked.
    const int unlocked = colors ? colors->Unlocked(static_cast<int>(p.finished.size())) : 0;
    // An absent colour table gives 0 unlocked, so fresh also guards the use of colors below.
    const bool fresh = lastRun && p.lastUnlocked > 0 && unlocked > 0;
    line->GetObject().SetActive(fresh);
    if (fresh) {
      // The count of unlocked colours is turned into an index: with 3 unlocked, the newest is
      // entry 2.
      line->SetText("New colour: " + colors->colors[static_cast<size_t>(unlocked - 1)].name +
                    "! Tap the runner on the title");
    }
  }
}
