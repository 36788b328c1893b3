/*
 * Queues short lines and shows them one at a time in a fading bubble, keeping in the settings
 * store which hints were shown or learnt. Show, Announce and HintTrigger add lines to the queue,
 * and OnUpdate alone starts, ages and ends them. Two clocks drive the line that is up: shownFor
 * counts its seconds and showFor is where it ends, so cutting a line short just means lowering
 * showFor. The player's own counters, compared each update while hints are on, mark the matching
 * hints as followed.
 */
#include "screens/FirstRunHints.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "frame/GameEvents.h"
#include "ingame/KaloInGameManager.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/runtime/Runtime.h"
#include "platform/store/SettingsStore.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "player/Player.h"
#include "player/PlayerController.h"

void HintTable::Hint::Describe(miro::FieldReader& f) {
  f.Field("name", name);
  f.Field("text", text);
  f.Field("seconds", seconds, 0.5, 30);
  f.Field("pointAtCraft", pointAtCraft);
}

void HintTable::Describe(miro::FieldReader& f) {
  f.Field("hints", hints);
}

const HintTable::Hint* HintTable::Find(std::string_view name) const {
  for (const Hint& h : hints) {
    if (h.name == name) return &h;
  }
  return nullptr;
}

std::string HintTable::ShownKey(std::string_view name) {
  return "hint." + std::string(name);
}

// A key that is absent reads as 0 and so counts as not shown; a table without hints has nothing
// pending.
bool HintTable::AnyPending() const {
  const miro::SettingsStore& store = miro::SettingsStore::Player();
  return std::any_of(hints.begin(), hints.end(),
                     [&](const Hint& h) { return store.GetInt(ShownKey(h.name), 0) == 0; });
}

void HintTable::ForgetShown() const {
  miro::SettingsStore& store = miro::SettingsStore::Player();
  for (const Hint& h : hints) store.DeleteKey(ShownKey(h.name));
  try {
    store.Save();
  } catch (const std::runtime_error& e) {
    miro::Log::Warning(e.what());  // forgotten for this session all the same
  }
}

void FirstRunHints::Describe(miro::FieldReader& f) {
  f.Field("table", table);
  f.Field("bubble", bubble);
  f.Field("label", label);
  f.Field("craftPointer", craftPointer);
  f.Field("fadeTime", fadeTime, 0, 5);
  f.Field("minShowTime", minShowTime, 0, 30);
  f.Field("announceTime", announceTime, 0.5, 30);
  f.Field("pointerBob", pointerBob, 0, miro::bounds::kCoordinate);
}

FirstRunHints* FirstRunHints::Current() {
  const auto found = miro::Runtime::Current()->FindComponents<FirstRunHints>();
  return found.empty() ? nullptr : found.front();
}

void FirstRunHints::OnCreate() {
  if (miro::Object* b = bubble.Get()) {
    // Collected before the first Apply, which overwrites the very opacities that are taken here as
    // the authored ones.
    bubbleAlpha.Collect(*b);
    b->SetActive(false);
  }
  if (miro::Object* p = craftPointer.Get()) {
    // The bobbing is added to this resting place, so it must be read before the arrow first moves.
    if (const auto* r = p->GetComponent<miro::RectTransform>()) pointerRest = r->anchoredPosition;
    p->SetActive(false);
  }
}

void FirstRunHints::Show(std::string_view name) {
  if (!on || !table) return;
  const HintTable::Hint* hint = table->Find(name);
  auto queued = [&](const Line& l) { return l.name == name; };
  // Skips a name the table lacks, the hint already up, one already queued, and one remembered from
  // before. The first checks still matter when nothing is remembered, as in a run played back,
  // because the store then stays at 0.
  if (!hint || showing == hint->name || std::any_of(waiting.begin(), waiting.end(), queued) ||
      miro::SettingsStore::Player().GetInt(HintTable::ShownKey(name), 0) != 0)
    return;
  queue({hint->name, hint->text, hint->seconds, hint->pointAtCraft});
}

void FirstRunHints::Withdraw(std::string_view name) {
  // An announcement has the empty name, so without this check an empty name would cut
  // announcements off and empty them from the queue.
  if (name.empty()) return;
  // Leaves just enough time to fade out, and never lengthens the stay: with a fadeTime of 0.25, a
  // line of 2.5 seconds withdrawn at 1.0 ends at 1.25.
  if (up && showing == name) showFor = std::min(showFor, shownFor + fadeTime);
  std::erase_if(waiting, [&](const Line& l) { return l.name == name; });
}

void FirstRunHints::Followed(std::string_view name) {
  if (!on || !table || !table->Find(name)) return;
  // Withdraw only takes the line off the bubble and the queue; the settings are written separately
  // below, and only when the hint is not yet remembered, which spares a save.
  Withdraw(name);
  // Learnt: it does not come again, nor does it make the next run a first run.
  if (miro::SettingsStore::Player().GetInt(HintTable::ShownKey(name), 0) == 0) remember(name);
}

void FirstRunHints::remember(std::string_view name) const {
  if (!remembers) return;
  miro::SettingsStore& store = miro::SettingsStore::Player();
  store.SetInt(HintTable::ShownKey(name), 1);
  try {
    store.Save();
  } catch (const std::runtime_error& e) {
    miro::Log::Warning(e.what());
  }
}

void FirstRunHints::watchPlayer() {
  const KaloInGameManager* run = KaloInGameManager::GetInstance();
  const PlayerController* c = run ? run->Controller() : nullptr;
  if (!c) return;
  // What the player did since the last frame follows the hints that asked for it.
  const std::pair<int, std::string_view> done[] = {{c->JumpsMade(), "jump"},
                                                   {c->AirJumpsMade(), "doubleJump"},
                                                   {c->TramplesMade(), "slime"},
                                                   {c->CraftNum(), "craft"}};
  // Only a rise since the last update counts, and several jumps in one frame follow the hint once.
  // A counter that falls back, as from 5 to 0, just resets the mark it is compared with.
  for (size_t i = 0; i < std::size(done); ++i) {
    if (done[i].first > seen[i]) Followed(done[i].second);
    seen[i] = done[i].first;
  }
}

void FirstRunHints::Announce(std::string text) {
  queue({"", std::move(text), announceTime, false});
}

void FirstRunHints::queue(Line line) {
  // It shows from the next update (so that what happens in the same frame can still call it
  // off); the line showing goes sooner, faded out as usual.
  waiting.push_back(std::move(line));
  // Makes room for the newcomer but keeps minShowTime: with fadeTime 0.25 and minShowTime 0.6, a
  // line up for 0.1 seconds ends at 0.6, one up for 1.0 ends at 1.25. A line due to end sooner
  // keeps its own end.
  if (up) showFor = std::min(showFor, std::max(shownFor + fadeTime, minShowTime));
}

void FirstRunHints::start(const Line& line) {
  if (!line.name.empty()) {
    // Remembered as it shows: a run that ends right after does not show it again, and one that
    // ends before it could show leaves it for the next run.
    remember(line.name);
    // Sent even when remember wrote nothing because the run is played back.
    GameEvents::EmitHint(line.name);
  }
  up = true;
  showing = line.name;
  shownFor = 0;
  showFor = line.seconds;
  if (miro::Text* t = label.Get()) t->SetText(line.text);
  if (miro::Object* b = bubble.Get()) b->SetActive(true);
  if (miro::Object* p = craftPointer.Get()) p->SetActive(line.pointAtCraft);
  // The bubble has just been made active, so it is set transparent here; OnUpdate raises it from
  // the next update on.
  bubbleAlpha.Apply(0);
}

void FirstRunHints::OnUpdate() {
  if (on) watchPlayer();
  if (!up) {
    // The line started here is not aged until the next update, so its fade starts from zero.
    if (!waiting.empty()) startNext();
    return;
  }
  shownFor += miro::Time::DeltaTime();
  const float in = fadeTime > 0 ? shownFor / fadeTime : 1;
  const float out = fadeTime > 0 ? (showFor - shownFor) / fadeTime : 1;
  // The smaller of the two ramps wins. For a line of 2.5 seconds with a fadeTime of 0.25, the
  // opacity is 0.5 at 0.125 seconds, 1 in the middle and 0.5 again at 2.375. The clamp covers the
  // last update, where shownFor may have passed showFor.
  bubbleAlpha.Apply(std::clamp(std::min(in, out), 0.0f, 1.0f));
  if (miro::Object* p = craftPointer.Get(); p && p->ActiveSelf()) {
    if (auto* r = p->GetComponent<miro::RectTransform>())
      r->anchoredPosition = {pointerRest.x, pointerRest.y + pointerBob * std::sin(shownFor * 9.0f)};
  }
  if (shownFor < showFor) return;
  // The old line is fully cleared before the next one starts, since start sets the same fields and
  // objects again.
  up = false;
  showing.clear();
  if (miro::Object* b = bubble.Get()) b->SetActive(false);
  if (miro::Object* p = craftPointer.Get()) p->SetActive(false);
  if (!waiting.empty()) startNext();
}

void FirstRunHints::startNext() {
  // A copy, because erasing the front would leave a reference to it pointing at another line or at
  // nothing.
  const Line next = waiting.front();
  waiting.erase(waiting.begin());
  start(next);
}

void HintTrigger::Describe(miro::FieldReader& f) {
  f.Field("hint", hint);
  f.Means("the first-run hint it shows when the runner reaches it (Hints/FirstRunHints)");
}

void HintTrigger::OnUpdate() {
  if (done) return;
  const KaloInGameManager* run = KaloInGameManager::GetInstance();
  const PlayerController* controller = run ? run->Controller() : nullptr;
  const Player* player = controller ? controller->GetPlayer() : nullptr;
  // A runner whose death plays is past learning: the hint waits for the next first run.
  if (!player || player->IsDead() || GetObject().Position().x > player->GetObject().Position().x)
    return;
  // Spent on the first pass, whether or not the hint could show: with hints off, or with no
  // FirstRunHints around, it does not try again.
  done = true;
  if (FirstRunHints* hints = FirstRunHints::Current()) hints->Show(hint);
}
