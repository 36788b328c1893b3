/*
 * Fills the credits screen's two buttons with their actions and maps the back key onto one of
 * them. OnBoot adds the click listeners: one opens the address PageUrl works out from the player's
 * settings, the other starts the change to the title. OnUpdate sends a back press through that
 * same title button, so both ways out share one path.
 */
#include "screens/CreditUIScreen.h"

#include "frame/KaloUIScreenManager.h"
#include "platform/core/Fields.h"
#include "platform/core/Log.h"
#include "platform/runtime/WebBrowser.h"
#include "platform/store/SettingsStore.h"
#include "platform/ui/Button.h"
#include "screens/BackKey.h"
#include "screens/ScreenSound.h"
#include "screens/TitleUIScreen.h"

std::string CreditUIScreen::PageUrl() {
  const miro::SettingsStore& store = miro::SettingsStore::Player();
  // A lone NUL character is the fallback, so that even an empty setting is told apart from one
  // that gave no text.
  const std::string none(1, '\0');
  const std::string url = store.GetString(PageUrlKey, none);
  if (url != none) return url;
  if (store.HasKey(PageUrlKey)) {
    miro::Log::Warning(std::string(PageUrlKey) +
                       " is not text (an address in quotes): the game's own page is opened");
  }
  return DefaultPageUrl();
}

void CreditUIScreen::Describe(miro::FieldReader& f) {
  f.Field("twitterButton", twitterButton);
  f.Field("titleButton", titleButton);
}

miro::Routine CreditUIScreen::OnBoot() {
  if (miro::Button* page = twitterButton.Get()) {
    // Holds nothing of the screen; the screen stays up while the browser opens.
    page->onClick.AddListener([] {
      ScreenSound::PlayOneShot("SE_Transition");
      miro::WebBrowser::Open(PageUrl());
    });
  }
  if (miro::Button* title = titleButton.Get()) {
    title->onClick.AddListener([this] {
      ScreenSound::PlayOneShot("SE_Transition");
      StartRoutine(KaloUIScreenManager::GetInstance()->ChangeScreenAsync<TitleUIScreen>());
    });
  }
  co_return;
}

void CreditUIScreen::OnUpdate() {
  // The order matters: CloseTopmost acts as soon as it is called, so it may run only once a press
  // is certain.
  if (!BackKey::Pressed() || BackKey::CloseTopmost()) return;
  if (miro::Button* title = titleButton.Get(); title && title->IsInteractable()) title->Click();
}
