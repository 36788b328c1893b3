#include "platform/store/SettingsStore.h"

#include <cmath>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/core/Log.h"
#include "platform/store/AtomicFile.h"
#include "platform/store/Paths.h"

namespace miro {

// The file: {"values": {"HighScore": {"float": 1234.5}, "Name": {"string": "Miro"}}}.
// Each value names its type, so that 3 and 3.0 stay apart and a wrong type is seen as damage.

struct SettingsStore::Watchers {
  struct Entry {
    std::string key;
    std::function<void()> changed;
  };
  std::map<int, Entry> byId;  // in the order they were made
  int nextId = 1;
};

SettingsStore::SettingsStore(std::filesystem::path f)
    : file(std::move(f)), watchers(std::make_shared<Watchers>()) {
  load();
}

SettingsStore& SettingsStore::Player() {
  // Follows the data directory, which tests and tools point elsewhere.
  static std::unique_ptr<SettingsStore> store;
  const std::filesystem::path file = DataDirectory::Get() / "settings.json";
  if (!store) {
    store = std::make_unique<SettingsStore>(file);
  } else if (store->File() != file) {
    store->file = file;
    store->values.clear();
    store->load();
    store->changed(nullptr);
  }
  return *store;
}

SettingsStore::Watch SettingsStore::OnChange(std::string key, std::function<void()> changed) {
  const int id = watchers->nextId++;
  watchers->byId.emplace(id, Watchers::Entry{std::move(key), std::move(changed)});
  return Watch(watchers, id);
}

void SettingsStore::changed(const std::string* key) const {
  // A watcher may end watches or make new ones while it is called: walk a copy of the ids.
  std::vector<int> ids;
  for (const auto& [id, entry] : watchers->byId) {
    if (!key || entry.key == *key) ids.push_back(id);
  }
  for (int id : ids) {
    auto it = watchers->byId.find(id);
    if (it == watchers->byId.end()) continue;
    const std::function<void()> call = it->second.changed;
    call();
  }
}

void SettingsStore::set(const std::string& key, Value value) {
  auto it = values.find(key);
  if (it != values.end() && it->second == value) return;
  values[key] = std::move(value);
  changed(&key);
}

void SettingsStore::DeleteKey(const std::string& key) {
  if (values.erase(key)) changed(&key);
}

void SettingsStore::DeleteAll() {
  values.clear();
  changed(nullptr);
}

SettingsStore::Watch::Watch(Watch&& other) noexcept
    : list(std::move(other.list)), id(std::exchange(other.id, 0)) {}

SettingsStore::Watch& SettingsStore::Watch::operator=(Watch&& other) noexcept {
  if (this != &other) {
    Watch ended(std::move(*this));
    list = std::move(other.list);
    id = std::exchange(other.id, 0);
  }
  return *this;
}

SettingsStore::Watch& SettingsStore::Watch::operator=(const Watch& other) {
  if (this != &other) *this = Watch();
  return *this;
}

SettingsStore::Watch::~Watch() {
  if (auto l = list.lock()) l->byId.erase(id);
}

namespace {

/// Builds the document as far as it reads: a file cut short or damaged part-way still gives
/// every entry that was whole before the damage. Entries ("values" → key → {type: value}) whose
/// object did not close are named in `cut`.
class PartialReader final : public nlohmann::json_sax<nlohmann::json> {
 public:
  nlohmann::json root;
  std::set<std::string> whole;  // entries whose object closed
  bool failed = false;

  bool null() override { return add(nullptr); }
  bool boolean(bool v) override { return add(v); }
  bool number_integer(number_integer_t v) override { return add(v); }
  bool number_unsigned(number_unsigned_t v) override { return add(v); }
  bool number_float(number_float_t v, const string_t&) override { return add(v); }
  bool string(string_t& v) override { return add(v); }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override { return open(nlohmann::json::object()); }
  bool start_array(std::size_t) override { return open(nlohmann::json::array()); }
  bool key(string_t& k) override {
    keys.back() = k;
    if (stack.size() == 2) entry = k;
    return true;
  }
  bool end_object() override {
    if (stack.size() == 3) whole.insert(entry);
    return close();
  }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    failed = true;
    return false;
  }

 private:
  nlohmann::json* add(nlohmann::json v) {
    if (stack.empty()) {
      root = std::move(v);
      return &root;
    }
    nlohmann::json& top = *stack.back();
    if (top.is_object()) return &(top[keys.back()] = std::move(v));
    top.push_back(std::move(v));
    return &top.back();
  }
  bool open(nlohmann::json v) {
    // Settings are three levels deep; anything far deeper is damage, not data.
    if (stack.size() >= 16) {
      failed = true;
      return false;
    }
    stack.push_back(add(std::move(v)));
    keys.emplace_back();
    return true;
  }
  bool close() {
    stack.pop_back();
    keys.pop_back();
    return true;
  }

  std::vector<nlohmann::json*> stack;  // the open containers, outermost first
  std::vector<std::string> keys;       // the last key read in each open container
  std::string entry;
};

bool FitsInt(const nlohmann::json& v) {
  if (!v.is_number_integer()) return false;
  if (v.is_number_unsigned()) return v.get<uint64_t>() <= uint64_t{INT32_MAX};
  return v.get<int64_t>() >= INT32_MIN && v.get<int64_t>() <= INT32_MAX;
}

bool FitsFloat(const nlohmann::json& v) {
  return v.is_number() && std::isfinite(v.get<double>()) &&
         std::fabs(v.get<double>()) <= std::numeric_limits<float>::max();
}

/// Keeps the damaged bytes beside the file under a name no earlier copy has: "<file>.bad",
/// then "<file>.bad.2" and on. A copy of the same bytes already kept is enough.
void KeepDamagedCopy(const std::filesystem::path& file, const std::string& bytes) {
  for (int n = 1; n <= 1000; ++n) {
    const std::filesystem::path copy =
        file.string() + ".bad" + (n == 1 ? "" : "." + std::to_string(n));
    try {
      if (WriteNewFile(copy, bytes)) return;
      if (auto kept = ReadWholeFile(copy); kept && *kept == bytes) return;
    } catch (const std::exception& e) {
      Log::Error(std::string("cannot keep a copy of the damaged settings: ") + e.what());
      return;
    }
  }
  Log::Error(file.string() + ": 1000 damaged copies are kept already; no more are made");
}

}  // namespace

void SettingsStore::load() {
  // A save cut off by a kill leaves its temporary file; nothing else would ever remove it.
  for (const std::string& name : RemoveStaleTemporaries(file))
    Log::Info("removed " + name + ", left by a save that was cut off");
  std::optional<std::string> text;
  try {
    text = ReadWholeFile(file);
  } catch (const std::exception& e) {
    Log::Error(std::string("settings could not be read: ") + e.what());
    return;
  }
  if (!text) return;

  std::vector<std::string> bad;
  PartialReader reader;
  nlohmann::json::sax_parse(*text, &reader);
  const nlohmann::json& j = reader.root;
  const nlohmann::json* entries = nullptr;
  if (j.is_object() && j.contains("values") && j["values"].is_object()) {
    entries = &j["values"];
  } else {
    bad.push_back("the whole file (not a settings object)");
  }
  if (entries) {
    for (const auto& [key, entry] : entries->items()) {
      if (reader.failed && !reader.whole.contains(key)) {
        bad.push_back("\"" + key + "\" (cut short)");
        continue;
      }
      if (entry.is_object() && entry.size() == 1) {
        const std::string type = entry.begin().key();
        const nlohmann::json& v = entry.begin().value();
        if (type == "float" && FitsFloat(v)) {
          values[key] = static_cast<float>(v.get<double>());
          continue;
        }
        if (type == "int" && FitsInt(v)) {
          values[key] = static_cast<int>(v.get<int64_t>());
          continue;
        }
        if (type == "string" && v.is_string()) {
          values[key] = v.get<std::string>();
          continue;
        }
      }
      bad.push_back("\"" + key + "\"");
    }
    if (reader.failed) bad.push_back("the rest of the file (damaged)");
  }
  if (bad.empty()) return;
  std::string list;
  for (const auto& b : bad) list += (list.empty() ? "" : ", ") + b;
  // Kept so that nothing of the player's is lost when the good part is saved over it.
  KeepDamagedCopy(file, *text);
  Log::Warning(file.string() + ": damaged settings, read as far as good; left out: " + list);
}

void SettingsStore::SetFloat(const std::string& key, float value) {
  // JSON has no infinity: written, it would come back as damage.
  if (!std::isfinite(value)) {
    Log::Warning("settings: \"" + key + "\" not set: the value is not a finite number");
    return;
  }
  set(key, value);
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
  // A bare file name lives in the working folder, which is there already.
  if (file.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) throw std::runtime_error(file.string() + ": cannot make its folder: " + ec.message());
  }
  WriteFileAtomically(file, j.dump(2) + "\n");
}

}  // namespace miro
