#include "screens/CreditUIScreen.h"

#include "frame/KaloUIScreenManager.h"
#include "platform/core/Fields.h"
#include "platform/runtime/WebBrowser.h"
#include "platform/store/SettingsStore.h"
#include "platform/ui/Button.h"
#include "screens/BackKey.h"
#include "screens/ScreenSound.h"
#include "screens/TitleUIScreen.h"

std::string CreditUIScreen::PageUrl() {
  return miro::SettingsStore::Player().GetString(PageUrlKey, DefaultPageUrl());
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
  if (!BackKey::Pressed() || BackKey::CloseTopmost()) return;
  if (miro::Button* title = titleButton.Get(); title && title->IsInteractable()) title->Click();
}
