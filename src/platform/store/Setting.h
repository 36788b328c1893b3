#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "platform/store/SettingsStore.h"

namespace miro {

template <class T>
concept SettingValue =
    std::is_same_v<T, bool> || std::is_same_v<T, int> || std::is_same_v<T, float>;

/// One of the player's settings, declared once with its key in the settings store, its type,
/// its default and its range:
///   inline constexpr miro::Setting<float> MusicVolume{"BGMVolume", 1.0f, 0.0f, 1.0f};
///   inline constexpr miro::Setting<bool> Hints{"Hints", true};
/// Get never fails: a key never set, a value of another type, or a float that is not a number
/// reads as the default; a value outside the range is brought inside. Set brings the value
/// inside the range and keeps it in the store's memory (the store's Save writes the file); the
/// store's watchers of the key hear of a change. A bool is kept as the whole number 1 or 0, and
/// any whole number but 0 reads as true.
template <SettingValue T>
class Setting {
 public:
  constexpr Setting(std::string_view key, T fallback) requires std::is_same_v<T, bool>
      : key(key), fallback(fallback), min(false), max(true) {}
  constexpr Setting(std::string_view key, T fallback, T min,
                    T max) requires(!std::is_same_v<T, bool>)
      : key(key), fallback(std::clamp(fallback, min, max)), min(min), max(max) {}

  constexpr std::string_view Key() const { return key; }
  constexpr T Default() const { return fallback; }
  constexpr T Min() const { return min; }
  constexpr T Max() const { return max; }

  T Get(const SettingsStore& store = SettingsStore::Player()) const {
    const std::string k(key);
    if constexpr (std::is_same_v<T, float>) {
      const float v = store.GetFloat(k, fallback);
      return std::isnan(v) ? fallback : std::clamp(v, min, max);
    } else if constexpr (std::is_same_v<T, int>) {
      return std::clamp(store.GetInt(k, fallback), min, max);
    } else {
      return store.GetInt(k, fallback ? 1 : 0) != 0;
    }
  }

  void Set(T value, SettingsStore& store = SettingsStore::Player()) const {
    const std::string k(key);
    if constexpr (std::is_same_v<T, float>) {
      // A value that is not a number is refused by the store, which logs it.
      store.SetFloat(k, std::isnan(value) ? value : std::clamp(value, min, max));
    } else if constexpr (std::is_same_v<T, int>) {
      store.SetInt(k, std::clamp(value, min, max));
    } else {
      store.SetInt(k, value ? 1 : 0);
    }
  }

 private:
  std::string_view key;
  T fallback;
  T min;
  T max;
};

/// Any setting, for lists of them (a settings panel's rows name theirs by key).
using AnySetting = std::variant<const Setting<bool>*, const Setting<int>*, const Setting<float>*>;

/// The key of any setting.
inline std::string_view KeyOf(const AnySetting& s) {
  return std::visit([](const auto* setting) { return setting->Key(); }, s);
}

}  // namespace miro
