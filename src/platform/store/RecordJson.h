#pragma once

#include <concepts>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace miro {

/// The record JSON serializer: a record type gives nlohmann to_json/from_json (for example with
/// NLOHMANN_DEFINE_TYPE_INTRUSIVE_WITH_DEFAULT, so absent members keep their defaults) and may
/// have the hooks OnBeforeSerialize() and OnAfterDeserialize(), called around writing and
/// reading. Only records are written and read: a document must be a JSON object.
template <class T>
std::string ToRecordJson(T& record) {
  if constexpr (requires { record.OnBeforeSerialize(); }) record.OnBeforeSerialize();
  return nlohmann::json(record).dump();
}

namespace record_json {
/// The document of a record text: an object, nested at most 128 deep; nothing otherwise.
std::optional<nlohmann::json> ParseRecord(std::string_view text);
/// The value with every fractional number made 0.0, which any number field takes safely: the
/// shape a record reads from it shows which fields hold whole numbers.
nlohmann::json Neutral(const nlohmann::json& value);
/// Where the given value does not fit the kind of value the record holds there (a number in a
/// true/false field, a fraction in a whole-number field, ...): its path below `at`, or "".
std::string KindMismatch(const nlohmann::json& given, const nlohmann::json& held,
                         const std::string& at);
/// Where the value the record holds differs from the one given (a whole number that wrapped, a
/// number too large for a float): its path below `at`, or "". Fractions compare as floats.
std::string ValueMismatch(const nlohmann::json& given, const nlohmann::json& held,
                          const std::string& at);
}  // namespace record_json

/// The record, or nothing when the text is not a JSON object (or nests deeper than 128).
/// A member whose value does not fit its field, by type or by range (true for a number, 3.9 for
/// a whole number, 4294967297 for a 32-bit one, 1e39 for a float), is refused: its field keeps
/// the default, its path is added to `refused`, and the other members are read. Nothing is
/// converted unsafely on the way (no fraction is ever cast to an integer type).
/// An error thrown by OnAfterDeserialize reaches the caller.
template <class T>
std::optional<T> FromRecordJson(std::string_view text,
                                std::vector<std::string>* refused = nullptr) {
  std::optional<nlohmann::json> document = record_json::ParseRecord(text);
  if (!document) return std::nullopt;
  nlohmann::json& j = *document;
  std::vector<std::string> out;
  auto refuse = [&](const std::string& key, const std::string& path) {
    out.push_back(path);
    j.erase(key);
  };
  // Each member alone, made neutral, shows whether it converts at all and which kinds of
  // numbers its field holds.
  std::vector<std::string> keys;
  for (const auto& [key, _] : j.items()) keys.push_back(key);
  for (const std::string& key : keys) {
    T probe{};
    try {
      nlohmann::json::object({{key, record_json::Neutral(j[key])}}).get_to(probe);
    } catch (const nlohmann::json::exception&) {
      refuse(key, key);
      continue;
    }
    const nlohmann::json held = probe;
    if (!held.is_object() || !held.contains(key)) continue;  // a member the record does not read
    if (auto at = record_json::KindMismatch(j[key], held[key], key); !at.empty()) refuse(key, at);
  }
  T record{};
  // Every value left fits its field by kind; one that changed on the way in is refused and the
  // record read again without it.
  for (;;) {
    record = T{};
    try {
      j.get_to(record);
    } catch (const nlohmann::json::exception&) {
      return std::nullopt;
    }
    const nlohmann::json held = record;
    std::vector<std::pair<std::string, std::string>> changed;
    for (const auto& [key, value] : j.items()) {
      if (!held.is_object() || !held.contains(key)) continue;
      if (auto at = record_json::ValueMismatch(value, held[key], key); !at.empty()) {
        changed.emplace_back(key, at);
      }
    }
    if (changed.empty()) break;
    for (const auto& [key, at] : changed) refuse(key, at);
  }
  if constexpr (requires { record.OnAfterDeserialize(); }) record.OnAfterDeserialize();
  if (refused) *refused = std::move(out);
  return record;
}

}  // namespace miro
