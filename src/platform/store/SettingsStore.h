#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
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
/// Typed settings with a default and a range are declared with Setting (Setting.h).
class SettingsStore final {
 public:
  /// Reads the file if there is one.
  explicit SettingsStore(std::filesystem::path file);

  /// The store in the per-user data directory ("settings.json"), opened on first use; when the
  /// data directory has changed, the next call reads the new one's file into the same store,
  /// its watchers kept and told.
  static SettingsStore& Player();

  /// Keeps a watch on a key while it lives: `changed` is called after each Set that changes the
  /// key's value, after DeleteKey of it, and after DeleteAll or a new file is read. Calling Set
  /// from it is allowed; setting the value a key has calls nobody.
  class Watch;
  [[nodiscard]] Watch OnChange(std::string key, std::function<void()> changed);

  float GetFloat(const std::string& key, float fallback = 0) const;
  int GetInt(const std::string& key, int fallback = 0) const;
  std::string GetString(const std::string& key, const std::string& fallback = "") const;
  /// A value that is not finite is refused (logged), and the key keeps what it had.
  void SetFloat(const std::string& key, float value);
  void SetInt(const std::string& key, int value) { set(key, value); }
  void SetString(const std::string& key, std::string value) { set(key, std::move(value)); }
  bool HasKey(const std::string& key) const { return values.contains(key); }
  void DeleteKey(const std::string& key);
  void DeleteAll();
  /// Writes the file. Throws std::runtime_error naming the file when it cannot.
  void Save() const;

  const std::filesystem::path& File() const { return file; }

 private:
  using Value = std::variant<float, int, std::string>;
  struct Watchers;
  void load();
  void set(const std::string& key, Value value);
  void changed(const std::string* key) const;  // every key's watchers when null

  std::filesystem::path file;
  std::map<std::string, Value> values;
  std::shared_ptr<Watchers> watchers;
};

/// A watch on a key of a store (see OnChange); it ends when destroyed, and reads as ended once
/// the store is gone. A copy watches nothing: a component copied from its template starts
/// without its original's watches.
class SettingsStore::Watch final {
 public:
  Watch() = default;
  Watch(Watch&& other) noexcept;
  Watch& operator=(Watch&& other) noexcept;
  Watch(const Watch&) {}
  Watch& operator=(const Watch& other);
  ~Watch();

 private:
  friend class SettingsStore;
  Watch(std::weak_ptr<Watchers> list, int id) : list(std::move(list)), id(id) {}
  std::weak_ptr<Watchers> list;
  int id = 0;
};

}  // namespace miro
