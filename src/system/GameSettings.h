#pragma once

#include <optional>
#include <string_view>

#include "platform/store/Setting.h"

/// The player's settings, each declared once with its key, default and range. A new setting is
/// a line here and its entry in All; a panel shows it with one row naming its key
/// (tools/content/make_screens.py), and code reads it with Get().
namespace GameSettings {

/// The effects' and the music's linear volumes (0 silent, 1 full) and the mute over both.
inline constexpr miro::Setting<float> SEVolume{"SEVolume", 1.0f, 0.0f, 1.0f};
inline constexpr miro::Setting<float> BGMVolume{"BGMVolume", 1.0f, 0.0f, 1.0f};
inline constexpr miro::Setting<bool> SoundMute{"SoundMute", false};
/// The runner's colour chosen on the title: an index into the runner colours.
inline constexpr miro::Setting<int> RunnerColor{"RunnerColor", 0, 0, 63};

/// Every setting above: what a panel's row can name.
inline constexpr miro::AnySetting All[] = {&SEVolume, &BGMVolume, &SoundMute};

/// The setting with this key, or none.
std::optional<miro::AnySetting> Find(std::string_view key);

/// Writes the player's settings file; a failure is logged as a warning (the values stay set).
void Keep();

}  // namespace GameSettings
