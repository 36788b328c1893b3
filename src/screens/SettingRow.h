#pragma once

#include <string>
#include <string_view>

#include "platform/core/Component.h"
#include "platform/core/Fields.h"
#include "platform/core/Handle.h"
#include "platform/store/Setting.h"
#include "platform/store/SettingsStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

/// One row of a settings panel: it shows the setting it names by key (GameSettings) and lets
/// the player change it. A number is a slider over the setting's range, a switch (a button with
/// an "ON"/"OFF" label) flips a yes-or-no setting. A change is set at once (watchers of the key
/// hear it as the slider moves), and kept in the settings file when the slider is let go or the
/// switch is tapped, with the row's `sound` (a sound key, or none) played then.
///   {"type": "SettingRow", "setting": "SoundMute", "toggle": "Switch#Button",
///    "toggleText": "Switch/Label#Text", "sound": "SE_Transition"}
class SettingRow final : public miro::Component {
 public:
  static constexpr std::string_view OnText = "ON";
  static constexpr std::string_view OffText = "OFF";

  void Describe(miro::FieldReader& f) override;
  const miro::AnySetting& Setting() const { return setting; }
  /// Shows the setting's value (a slider that is being dragged stays where the finger is).
  void Show();
  /// Writes the value the row shows into the store (a default too), for the file to hold it.
  void Keep();

 protected:
  void OnCreate() override;

 private:
  void commit();

  miro::AnySetting setting;
  std::string sound;
  miro::Handle<miro::Slider> slider;
  miro::Handle<miro::Button> toggle;
  miro::Handle<miro::Text> toggleText;
  miro::SettingsStore::Watch watch;
};
