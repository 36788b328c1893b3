#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Fields.h"
#include "platform/core/Handle.h"
#include "platform/store/SettingsStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "screens/SettingRow.h"

/// The settings over whatever screen opened it: one row per setting (SettingRow: the music's
/// and the effects' volumes, the mute), each heard at once, and a close button. What the player
/// sets is kept in the settings store when a row's change is done, and every row's value when
/// the panel closes. It
/// runs while the game is paused, so the pause panel can open it too. Its rows are made from a
/// list by tools/content/make_screens.py.
class SoundSettingPanel final : public miro::Component {
 public:
  static constexpr std::string_view TemplatePath = "UI/SoundSettingPanel";

  /// Opens the panel on top of everything, or gives the one already open.
  static SoundSettingPanel* Open();
  /// Closes an open panel (the screen under it is going away or going on).
  static void CloseAll();
  /// The panel open now (not closing), or nullptr.
  static SoundSettingPanel* Find();

  void Describe(miro::FieldReader& f) override;
  /// Keeps the settings and closes the panel (at the end of the frame).
  void Close();
  /// Closes it as its close button does, with the button's click and sound (the Escape key).
  void PressClose();
  /// Called once when the panel closes.
  std::function<void()> onClose;

 protected:
  void OnCreate() override;

 private:
  std::vector<miro::Handle<SettingRow>> rows;
  miro::Handle<miro::Button> closeButton;
  bool closing = false;
};

/// A button that opens the sound settings: place "UI/SoundSettingButton" on a screen. Its
/// picture shows whether the sound is muted.
class SoundSettingButton final : public miro::Component {
 public:
  void Describe(miro::FieldReader& f) override;

 protected:
  void OnCreate() override;
  void OnStart() override;

 private:
  void showMute();

  miro::Handle<miro::Button> button;
  miro::Handle<miro::Image> image;
  std::string mutedSprite;  // the picture while muted
  std::string soundSprite;  // the authored one
  miro::SettingsStore::Watch mute;
};
