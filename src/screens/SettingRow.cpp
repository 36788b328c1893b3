/*
 * Ties one setting, found by its key, to a slider or a switch. Describe resolves the key, then
 * OnCreate hooks up the control and watches the key in the store. Input goes to the setting, and
 * the watch brings the change back through Show, so changes made elsewhere appear the same way.
 * The setting is a variant of pointers, and each visitor picks the switch or slider branch by the
 * value's type.
 */
#include "screens/SettingRow.h"

#include <cmath>
#include <type_traits>

#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "system/GameSettings.h"
#include "system/SoundManager.h"

namespace {

/// A setting's value as a slider's place (0 at its minimum, 1 at its maximum), and back.
template <class T>
float Place(const miro::Setting<T>& s) {
  // In a range of 2 to 10, the value 4 lies at 2 / 8 = 0.25. An empty range gives 0 instead of
  // dividing by zero.
  const float span = static_cast<float>(s.Max()) - static_cast<float>(s.Min());
  return span > 0 ? (static_cast<float>(s.Get()) - static_cast<float>(s.Min())) / span : 0;
}
template <class T>
T AtPlace(const miro::Setting<T>& s, float place) {
  const float v = static_cast<float>(s.Min()) +
                  place * (static_cast<float>(s.Max()) - static_cast<float>(s.Min()));
  // Rounded, not cut off: in a range of 2 to 10, place 0.35 is 4.8 and gives 5.
  if constexpr (std::is_same_v<T, int>) return static_cast<int>(std::lround(v));
  return v;
}

}  // namespace

void SettingRow::Describe(miro::FieldReader& f) {
  std::string key;
  f.Field("setting", key);
  const auto found = GameSettings::Find(key);
  if (!found) {
    std::string known;
    for (const miro::AnySetting& s : GameSettings::All) {
      known += (known.empty() ? "" : ", ") + std::string(miro::KeyOf(s));
    }
    f.Fail("setting", "no setting \"" + key + "\" (one of: " + known + ")");
  }
  setting = *found;
  f.Field("sound", sound);
  if (!sound.empty()) {
    bool known = false;
    for (const auto& [name, value] : miro::EnumNames<AudioKey>::values) known |= name == sound;
    if (!known) f.Fail("sound", "no sound \"" + sound + "\"");
  }
  f.Field("slider", slider);
  f.Field("toggle", toggle);
  f.Field("toggleText", toggleText);
}

void SettingRow::OnCreate() {
  // The callbacks look the row up through this handle on each call and leave it alone once it is
  // gone.
  const miro::Handle<SettingRow> self(this);
  std::visit(
      [&](const auto* s) {
        using T = std::remove_cvref_t<decltype(s->Default())>;
        if (!s) return;  // made in code, not read from a template
        if constexpr (std::is_same_v<T, bool>) {
          miro::Button* b = toggle.Get();
          if (!b) {
            miro::Log::Error(GetObject().Name() + ": a yes-or-no setting needs a switch");
            return;
          }
          b->onClick.AddListener([s, self] {
            s->Set(!s->Get());
            if (SettingRow* row = self.Get()) row->commit();
          });
        } else {
          miro::Slider* sl = slider.Get();
          if (!sl) {
            miro::Log::Error(GetObject().Name() + ": a number setting needs a slider");
            return;
          }
          // Runs on each move and only sets the value; keeping it waits for onRelease.
          sl->onValueChanged = [s](float place) { s->Set(AtPlace(*s, place)); };
          sl->onRelease = [self](float) {
            if (SettingRow* row = self.Get()) row->commit();
          };
        }
      },
      setting);
  // A return inside the visitor above leaves only the lambda, so null is tested again before the
  // key is needed.
  if (std::visit([](const auto* s) { return s == nullptr; }, setting)) return;
  // Shown as it is wherever it was set from.
  watch = miro::SettingsStore::Player().OnChange(std::string(miro::KeyOf(setting)), [self] {
    if (SettingRow* row = self.Get()) row->Show();
  });
  Show();
}

void SettingRow::Show() {
  std::visit(
      [&](const auto* s) {
        using T = std::remove_cvref_t<decltype(s->Default())>;
        if (!s) return;
        if constexpr (std::is_same_v<T, bool>) {
          if (miro::Text* t = toggleText.Get())
            t->SetText(std::string(s->Get() ? OnText : OffText));
        } else if (miro::Slider* sl = slider.Get(); sl && !sl->Dragging()) {
          // A whole-number setting is rounded, so placing the slider during a drag would pull it
          // away from the finger to the nearest step.
          sl->SetValue(Place(*s));
        }
      },
      setting);
}

void SettingRow::Keep() {
  std::visit(
      [](const auto* s) {
        if (s) s->Set(s->Get());
      },
      setting);
}

// Reached from a tap or a release, so a long drag plays the sound and keeps the settings once.
void SettingRow::commit() {
  if (!sound.empty()) {
    if (SoundManager* m = SoundManager::GetInstance()) m->PlayOneShot(sound);
  }
  GameSettings::Keep();
}
