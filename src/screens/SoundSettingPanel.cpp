/*
 * Opens, finds and closes the sound settings panel, and runs the button that opens it. Open gives
 * back a panel that is not closing before it makes one from the template. The close button,
 * PressClose and CloseAll all end in Close, which does its work once per panel. The opening
 * button's picture follows the stored mute through a watch.
 */
#include "screens/SoundSettingPanel.h"

#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/runtime/Runtime.h"
#include "system/GameSettings.h"
#include "system/SoundManager.h"

SoundSettingPanel* SoundSettingPanel::Find() {
  for (SoundSettingPanel* open : miro::Runtime::Current()->FindComponents<SoundSettingPanel>()) {
    // A closing panel may still be found until the end of the frame; passing over it lets Open
    // make a new one.
    if (!open->closing) return open;
  }
  return nullptr;
}

SoundSettingPanel* SoundSettingPanel::Open() {
  if (SoundSettingPanel* open = Find()) return open;
  miro::Runtime& rt = *miro::Runtime::Current();
  auto t = rt.Templates().Find(TemplatePath);
  if (!t) {
    miro::Log::Error(std::string(TemplatePath) + " がありません");
    return nullptr;
  }
  miro::Object* made = rt.Instantiate(*t);
  return made ? made->GetComponent<SoundSettingPanel>() : nullptr;
}

void SoundSettingPanel::CloseAll() {
  for (SoundSettingPanel* open : miro::Runtime::Current()->FindComponents<SoundSettingPanel>())
    open->Close();
}

void SoundSettingPanel::Describe(miro::FieldReader& f) {
  f.Field("rows", rows);
  f.Field("closeButton", closeButton);
}

void SoundSettingPanel::OnCreate() {
  const miro::Handle<SoundSettingPanel> self(this);
  if (miro::Button* b = closeButton.Get()) {
    // The listener holds a handle and looks the panel up again at the click.
    b->onClick.AddListener([self] {
      if (SoundManager* m = SoundManager::GetInstance()) m->PlayOneShot(AudioKey::SE_Transition);
      if (SoundSettingPanel* p = self.Get()) p->Close();
    });
  }
}

void SoundSettingPanel::Close() {
  if (closing) return;
  // Set before the rest, so that a second call returns at once and an Open from onClose does not
  // get this panel.
  closing = true;
  for (const miro::Handle<SettingRow>& row : rows) {
    if (SettingRow* r = row.Get()) r->Keep();
  }
  GameSettings::Keep();
  miro::Runtime::Current()->Destroy(GetObject());
  if (onClose) onClose();
}

void SoundSettingPanel::PressClose() {
  miro::Button* b = closeButton.Get();
  if (b && b->IsInteractable()) {
    b->Click();
  } else {
    // A missing or disabled button must not keep the panel open.
    Close();
  }
}

void SoundSettingButton::Describe(miro::FieldReader& f) {
  f.Field("button", button);
  f.Field("image", image);
  f.Field("mutedSprite", mutedSprite);
}

void SoundSettingButton::OnStart() {
  // From the first frame (the sound manager has read the saved mute by then), and whenever the
  // mute changes, wherever it is changed.
  mute = miro::SettingsStore::Player().OnChange(std::string(GameSettings::SoundMute.Key()),
                                                [this] { showMute(); });
  showMute();
}

void SoundSettingButton::showMute() {
  miro::Image* picture = image.Get();
  if (!picture || mutedSprite.empty()) return;
  // Saved before the picture is first overwritten, so that unmuting can bring the authored one
  // back.
  if (soundSprite.empty()) soundSprite = picture->sprite;
  picture->sprite = GameSettings::SoundMute.Get() ? mutedSprite : soundSprite;
}

void SoundSettingButton::OnCreate() {
  if (miro::Button* b = button.Get()) {
    b->onClick.AddListener([] {
      if (SoundManager* m = SoundManager::GetInstance()) m->PlayOneShot(AudioKey::SE_Transition);
      SoundSettingPanel::Open();
    });
  }
}
