#pragma once

#include <concepts>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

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

/// The record, or nothing when the text is not a JSON object of the record's shape.
/// An error thrown by OnAfterDeserialize reaches the caller.
template <class T>
std::optional<T> FromRecordJson(std::string_view text) {
  T record{};
  try {
    const nlohmann::json j = nlohmann::json::parse(text);
    if (!j.is_object()) return std::nullopt;
    j.get_to(record);
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
  if constexpr (requires { record.OnAfterDeserialize(); }) record.OnAfterDeserialize();
  return record;
}

}  // namespace miro
