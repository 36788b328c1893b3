/*
 * Sets the frame rate on waking and opens the first screen: the result screen when a run's result
 * is held, otherwise the configured one.
 */
#include "frame/OutGameEntryPoint.h"

#include "frame/KaloUIScreenManager.h"
#include "frame/SceneTakeOverData.h"

void OutGameEntryPoint::Describe(miro::FieldReader& f) {
  EntryPointBase::Describe(f);
  f.Field("initUiScreen", initUiScreen);
}

void OutGameEntryPoint::onAwake() {
  miro::Runtime::Current()->SetTargetFrameRate(gameFPS);  // on every entry, not only the first
  // Also clears the in-game record, even when no screen manager is found below.
  auto result = SceneTakeOverData::GetInstance().PopResultToTakeOverData();
  KaloUIScreenManager* screens = KaloUIScreenManager::GetInstance();
  if (!screens) return;
  if (result) {
    StartRoutine(screens->ChangeScreenAsync("ResultUIScreen", nullptr));
  } else {
    StartRoutine(screens->ChangeScreen(initUiScreen, nullptr));
  }
}
