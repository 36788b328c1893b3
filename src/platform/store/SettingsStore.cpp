#include "platform/store/SettingsStore.h"

#include <memory>
#include <nlohmann/json.hpp>

#include "platform/store/AtomicFile.h"
#include "platform/core/Log.h"
#include "platform/store/Paths.h"

namespace miro {

// The file: {"values": {"HighScore": {"float": 1234.5}, "Name": {"string": "Miro"}}}.
// Each value names its type, so that 3 and 3.0 stay apart and a wrong type is seen as damage.

SettingsStore::SettingsStore(std::filesystem::path f) : file(std::move(f)) { load(); }

SettingsStore& SettingsStore::Player() {
  // Follows the data directory, which tests and tools point elsewhere.
  static std::unique_ptr<SettingsStore> store;
  const std::filesystem::path file = DataDirectory::Get() / "settings.json";
  if (!store || store->File() != file) store = std::make_unique<SettingsStore>(file);
  return *store;
}

void SettingsStore::load() {
  std::optional<std::string> text;
  try {
    text = ReadWholeFile(file);
  } catch (const std::exception& e) {
    Log::Error(std::string("settings could not be read: ") + e.what());
    return;
  }
  if (!text) return;

  std::vector<std::string> bad;
  const nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
  const nlohmann::json* entries = nullptr;
  if (j.is_object() && j.contains("values") && j["values"].is_object()) {
    entries = &j["values"];
  } else {
    bad.push_back("the whole file (not a settings object)");
  }
  if (entries) {
    for (const auto& [key, entry] : entries->items()) {
      if (entry.is_object() && entry.size() == 1) {
        const std::string type = entry.begin().key();
        const nlohmann::json& v = entry.begin().value();
        if (type == "float" && v.is_number()) {
          values[key] = v.get<float>();
          continue;
        }
        if (type == "int" && v.is_number_integer()) {
          values[key] = v.get<int>();
          continue;
        }
        if (type == "string" && v.is_string()) {
          values[key] = v.get<std::string>();
          continue;
        }
      }
      bad.push_back("\"" + key + "\"");
    }
  }
  if (bad.empty()) return;
  std::string list;
  for (const auto& b : bad) list += (list.empty() ? "" : ", ") + b;
  // Kept so that nothing of the player's is lost when the good part is saved over it.
  std::error_code ec;
  std::filesystem::copy_file(file, file.string() + ".bad",
                             std::filesystem::copy_options::overwrite_existing, ec);
  Log::Warning(file.string() + ": damaged settings, read as far as good; left out: " + list);
}

float SettingsStore::GetFloat(const std::string& key, float fallback) const {
  auto it = values.find(key);
  if (it == values.end()) return fallback;
  if (auto* f = std::get_if<float>(&it->second)) return *f;
  return fallback;
}

int SettingsStore::GetInt(const std::string& key, int fallback) const {
  auto it = values.find(key);
  if (it == values.end()) return fallback;
  if (auto* i = std::get_if<int>(&it->second)) return *i;
  return fallback;
}

std::string SettingsStore::GetString(const std::string& key, const std::string& fallback) const {
  auto it = values.find(key);
  if (it == values.end()) return fallback;
  if (auto* s = std::get_if<std::string>(&it->second)) return *s;
  return fallback;
}

void SettingsStore::Save() const {
  nlohmann::json entries = nlohmann::json::object();
  for (const auto& [key, value] : values) {
    if (auto* f = std::get_if<float>(&value)) entries[key] = {{"float", *f}};
    if (auto* i = std::get_if<int>(&value)) entries[key] = {{"int", *i}};
    if (auto* s = std::get_if<std::string>(&value)) entries[key] = {{"string", *s}};
  }
  const nlohmann::json j = {{"values", entries}};
  std::filesystem::create_directories(file.parent_path());
  WriteFileAtomically(file, j.dump(2) + "\n");
}

}  // namespace miro
