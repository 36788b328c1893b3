/*
 * Finds a setting by key in the list All and saves the player's store, turning a standard
 * exception from the save into a logged warning.
 */
#include "system/GameSettings.h"

#include <exception>
#include <string>

#include "platform/core/Log.h"

namespace GameSettings {

std::optional<miro::AnySetting> Find(std::string_view key) {
  for (const miro::AnySetting& s : All) {
    if (miro::KeyOf(s) == key) return s;
  }
  return std::nullopt;
}

void Keep() {
  try {
    miro::SettingsStore::Player().Save();
  } catch (const std::exception& e) {
    miro::Log::Warning(std::string("the settings are not kept: ") + e.what());
  }
}

}  // namespace GameSettings
