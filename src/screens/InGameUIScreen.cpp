/*
 * Passes the values of a run on to the HUD's widgets, and turns some of them into first-run hints.
 * Each setter looks its widget up through a handle and does nothing when it is absent, so a
 * template may leave widgets out. The score arrives through a callback that OnBoot installs, the
 * other values by direct calls. Recipe and craft changes also drive the blocks and craft hints,
 * which follow one another.
 */
#include "screens/InGameUIScreen.h"

#include <string>

#include "ingame/KaloInGameManager.h"
#include "ingame/ScoreManager.h"
#include "item/CraftButton.h"
#include "item/ToyBlockUI.h"
#include "platform/core/Fields.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "screens/FirstRunHints.h"
#include "screens/SlideAnimation.h"
#include "system/SoundManager.h"

void InGameUIScreen::Describe(miro::FieldReader& f) {
  f.Field("pauseButton", pauseButton);
  f.Field("craftButton", craftButton);
  f.Field("scoreNumText", scoreNumText);
  f.Field("stageNumText", stageNumText);
  f.Field("toyBlockUiController", toyBlockUiController);
  f.Field("scoreUpImage", scoreUpImage);
  f.Field("startAnimation", startAnimation);
  f.Field("firstRunHints", firstRunHints);
  f.Field("replayMark", replayMark);
}

CraftButton* InGameUIScreen::GetCraftButton() const {
  return craftButton.Get();
}
miro::Button* InGameUIScreen::PauseButton() const {
  return pauseButton.Get();
}

void InGameUIScreen::SetPlayerController(PlayerController* value) {
  if (CraftButton* c = craftButton.Get()) c->Setup(value);
}

void InGameUIScreen::SetHintsOn(bool on, bool remembers) {
  if (FirstRunHints* hints = firstRunHints.Get()) hints->SetOn(on, remembers);
}

void InGameUIScreen::SetReplayMark(bool shown) {
  if (miro::Object* mark = replayMark.Get()) mark->SetActive(shown);
}

miro::Routine InGameUIScreen::OnBoot() {
  // 1.-2.
  if (miro::Text* t = scoreNumText.Get()) t->SetText("0");
  if (miro::Text* t = stageNumText.Get()) t->SetText("1");
  // 3. Replaces whatever handler the score record had.
  KaloInGameManager* run = KaloInGameManager::GetInstance();
  if (ScoreManager* score = run ? run->Score() : nullptr) {
    // The callback holds a copy of the handle, not this screen, because the score record may still
    // call it after the label has gone; the handle is then empty and the call does nothing.
    const miro::Handle<miro::Text> label = scoreNumText;
    score->OnChangeScoreCallback = [label](int32_t value) {
      if (miro::Text* t = label.Get()) t->SetText(std::to_string(value));
    };
  }
  co_return;
}

void InGameUIScreen::OnInitialize() {
  if (ToyBlockUIController* c = toyBlockUiController.Get()) c->Initialize();
  // Crafting starts out disabled; SetCanCreateUI enables the button when a craft becomes possible.
  if (CraftButton* c = craftButton.Get()) c->SetDisable();
}

miro::Routine InGameUIScreen::OnExit() {
  if (SoundManager* sound = SoundManager::GetInstance()) sound->Stop(AudioKey::BGM_InGame);
  co_return;
}

void InGameUIScreen::UpdateStageNumText(int num) {
  if (miro::Text* t = stageNumText.Get()) t->SetText(std::to_string(num));
}

void InGameUIScreen::UpdateToyBlockUI(ItemToyBlock::Color color, int num) {
  if (ToyBlockUIController* c = toyBlockUiController.Get()) c->UpdateToyBlockUI(color, num);
}

void InGameUIScreen::SetRecipeSprite(const ItemRecipe* recipe) {
  if (ToyBlockUIController* c = toyBlockUiController.Get()) c->UpdateCurrentRecipeUI(recipe);
  // A recipe shows what to collect: the moment for the blocks' hint (gone with the recipe).
  if (FirstRunHints* hints = firstRunHints.Get()) {
    if (recipe) {
      hints->Show("blocks");
    } else {
      // Counts as followed, not just withdrawn: while hints are on, the blocks hint is then
      // remembered and does not come back with the next recipe.
      hints->Followed("blocks");
    }
  }
}

void InGameUIScreen::SetCanCreateUI(bool canCraft) {
  if (CraftButton* c = craftButton.Get()) c->SetEnable(canCraft);
  // The button comes up: the blocks are there, and the craft's hint comes; it goes (crafted, or
  // no longer possible): so does the hint.
  if (FirstRunHints* hints = firstRunHints.Get()) {
    if (canCraft) {
      // Followed comes first so that a blocks hint still waiting leaves the queue before the craft
      // hint joins it; otherwise the stale one would show ahead of it.
      hints->Followed("blocks");
      hints->Show("craft");
    } else {
      // Withdrawn only, since the button also goes when the blocks no longer suffice. A craft
      // really made is noticed by the hints themselves from the player's craft count, and that is
      // what marks it as learnt.
      hints->Withdraw("craft");
    }
  }
}

void InGameUIScreen::SetScoreUpImage(bool enabled) {
  if (miro::Image* i = scoreUpImage.Get()) i->GetObject().SetActive(enabled);
}

miro::Routine InGameUIScreen::StartStartAnimation() {
  SlideAnimation* slide = startAnimation.Get();
  // Without a slide the routine ends at once, so a caller awaiting it goes straight on.
  if (!slide) co_return;
  // Owned by this screen: it ends if the screen goes.
  miro::RoutineHandle running = StartRoutine(slide->StartAnimation());
  co_await running;
}
