#include "screens/SoundSettingPanel.h"

#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/runtime/Runtime.h"
#include "system/SoundManager.h"

SoundSettingPanel* SoundSettingPanel::Open() {
  miro::Runtime& rt = *miro::Runtime::Current();
  for (SoundSettingPanel* open : rt.FindComponents<SoundSettingPanel>()) {
    if (!open->closing) return open;
  }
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
  f.Field("bgmSlider", bgmSlider);
  f.Field("seSlider", seSlider);
  f.Field("muteButton", muteButton);
  f.Field("muteLabel", muteLabel);
  f.Field("closeButton", closeButton);
}

void SoundSettingPanel::OnCreate() {
  SoundManager* sound = SoundManager::GetInstance();
  if (!sound) return;
  const miro::Handle<SoundSettingPanel> self(this);
  auto save = [] {
    if (SoundManager* s = SoundManager::GetInstance()) s->SaveSettingFile();
  };
  if (miro::Slider* s = bgmSlider.Get()) {
    // The music plays on under the panel: the player hears the new level as the slider moves.
    s->onValueChanged = [](float v) {
      if (SoundManager* m = SoundManager::GetInstance()) m->SetBGMVolum(v);
    };
    s->onRelease = [save](float) { save(); };
  }
  if (miro::Slider* s = seSlider.Get()) {
    s->onValueChanged = [](float v) {
      if (SoundManager* m = SoundManager::GetInstance()) m->SetSEVolum(v);
    };
    // An effect at the new level when the slider is let go.
    s->onRelease = [save](float) {
      if (SoundManager* m = SoundManager::GetInstance()) m->PlayOneShot(AudioKey::SE_Get_Normal);
      save();
    };
  }
  if (miro::Button* b = muteButton.Get()) {
    b->onClick.AddListener([self, save] {
      SoundManager* m = SoundManager::GetInstance();
      if (!m) return;
      m->SetMute(!m->Mute());
      m->PlayOneShot(AudioKey::SE_Transition);
      save();
      if (SoundSettingPanel* p = self.Get()) p->showMute();
    });
  }
  if (miro::Button* b = closeButton.Get()) {
    b->onClick.AddListener([self] {
      if (SoundManager* m = SoundManager::GetInstance()) m->PlayOneShot(AudioKey::SE_Transition);
      if (SoundSettingPanel* p = self.Get()) p->Close();
    });
  }
  showValues();
}

void SoundSettingPanel::OnStart() {
  // Again on the first frame: a panel made with the sound manager reads the volumes only once
  // the manager has read the saved ones.
  showValues();
}

void SoundSettingPanel::showValues() {
  const SoundManager* sound = SoundManager::GetInstance();
  if (!sound) return;
  if (miro::Slider* s = bgmSlider.Get(); s && !s->Dragging()) s->SetValue(sound->BGMVolum());
  if (miro::Slider* s = seSlider.Get(); s && !s->Dragging()) s->SetValue(sound->SEVolum());
  showMute();
}

void SoundSettingPanel::showMute() {
  const SoundManager* sound = SoundManager::GetInstance();
  if (miro::Text* label = muteLabel.Get(); label && sound) {
    label->SetText(std::string(sound->Mute() ? MuteOnText : MuteOffText));
  }
}

void SoundSettingPanel::Close() {
  if (closing) return;
  closing = true;
  if (SoundManager* sound = SoundManager::GetInstance()) sound->SaveSettingFile();
  miro::Runtime::Current()->Destroy(GetObject());
  if (onClose) onClose();
}

void SoundSettingButton::OnCreate() {
  if (miro::Button* b = button.Get()) {
    b->onClick.AddListener([] {
      if (SoundManager* m = SoundManager::GetInstance()) m->PlayOneShot(AudioKey::SE_Transition);
      SoundSettingPanel::Open();
    });
  }
}
