#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace miro {

/// The player's key-value settings: typed values (float, int, string) under text keys, kept in
/// one JSON file in the per-user data directory. Changes are kept in memory until Save, which
/// writes the file atomically. A missing file is an empty store. A damaged file is reported once
/// and read as far as it is good: every entry before the damage, less any value of the wrong
/// type or range. The damaged original is kept beside it as "<file>.bad" (".bad.2" and on when
/// earlier copies are there; they are never overwritten).
class SettingsStore final {
 public:
  /// Reads the file if there is one.
  explicit SettingsStore(std::filesystem::path file);

  /// The store in the per-user data directory ("settings.json"), opened on first use and again
  /// when the data directory changes.
  static SettingsStore& Player();

  float GetFloat(const std::string& key, float fallback = 0) const;
  int GetInt(const std::string& key, int fallback = 0) const;
  std::string GetString(const std::string& key, const std::string& fallback = "") const;
  /// A value that is not finite is refused (logged), and the key keeps what it had.
  void SetFloat(const std::string& key, float value);
  void SetInt(const std::string& key, int value) { values[key] = value; }
  void SetString(const std::string& key, std::string value) { values[key] = std::move(value); }
  bool HasKey(const std::string& key) const { return values.contains(key); }
  void DeleteKey(const std::string& key) { values.erase(key); }
  void DeleteAll() { values.clear(); }
  /// Writes the file. Throws std::runtime_error naming the file when it cannot.
  void Save() const;

  const std::filesystem::path& File() const { return file; }

 private:
  using Value = std::variant<float, int, std::string>;
  void load();

  std::filesystem::path file;
  std::map<std::string, Value> values;
};

}  // namespace miro
