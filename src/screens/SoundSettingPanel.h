#pragma once

#include <functional>
#include <string_view>

#include "platform/core/Component.h"
#include "platform/core/Fields.h"
#include "platform/core/Handle.h"
#include "platform/ui/Button.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

/// The sound settings over whatever screen opened it: a slider for the music, one for the
/// effects and a mute switch, each heard at once. What the player sets is kept in the settings
/// store when a slider is let go, when the mute changes and when the panel closes. It runs while
/// the game is paused, so the pause panel can open it too.
class SoundSettingPanel final : public miro::Component {
 public:
  static constexpr std::string_view TemplatePath = "UI/SoundSettingPanel";
  static constexpr std::string_view MuteOnText = "MUTE: ON";
  static constexpr std::string_view MuteOffText = "MUTE: OFF";

  /// Opens the panel on top of everything, or gives the one already open.
  static SoundSettingPanel* Open();
  /// Closes an open panel (the screen under it is going away or going on).
  static void CloseAll();

  void Describe(miro::FieldReader& f) override;
  /// Keeps the settings and closes the panel (at the end of the frame).
  void Close();
  /// Called once when the panel closes.
  std::function<void()> onClose;

 protected:
  void OnCreate() override;
  void OnStart() override;

 private:
  void showValues();
  void showMute();

  miro::Handle<miro::Slider> bgmSlider;
  miro::Handle<miro::Slider> seSlider;
  miro::Handle<miro::Button> muteButton;
  miro::Handle<miro::Text> muteLabel;
  miro::Handle<miro::Button> closeButton;
  bool closing = false;
};

/// A button that opens the sound settings: place "UI/SoundSettingButton" on a screen.
class SoundSettingButton final : public miro::Component {
 public:
  void Describe(miro::FieldReader& f) override { f.Field("button", button); }

 protected:
  void OnCreate() override;

 private:
  miro::Handle<miro::Button> button;
};
