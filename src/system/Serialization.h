#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <vector>

/// Wrappers that let the record JSON serializer write a list or a dictionary:
///   Serialization<T>            {"target":[...]}
///   Serialization<TKey, TValue> {"keys":[...],"values":[...]}, entry i of values belonging to
///                               entry i of keys.
/// A wrapper shares the collection it wraps: changing the collection changes what is written.
template <class... T>
class Serialization;

template <class T>
class Serialization<T> {
 public:
  Serialization() : target(std::make_shared<std::vector<T>>()) {}
  explicit Serialization(std::shared_ptr<std::vector<T>> list) : target(std::move(list)) {}
  std::shared_ptr<std::vector<T>> ToList() const { return target; }

  friend void to_json(nlohmann::json& j, const Serialization& s) { j = {{"target", *s.target}}; }
  friend void from_json(const nlohmann::json& j, Serialization& s) {
    s.target = std::make_shared<std::vector<T>>(j.value("target", std::vector<T>{}));
  }

 private:
  std::shared_ptr<std::vector<T>> target;
};

template <class TKey, class TValue>
class Serialization<TKey, TValue> {
 public:
  Serialization() : target(std::make_shared<std::map<TKey, TValue>>()) {}
  explicit Serialization(std::shared_ptr<std::map<TKey, TValue>> dictionary)
      : target(std::move(dictionary)) {}
  std::shared_ptr<std::map<TKey, TValue>> ToDictionary() const { return target; }

  /// Fills the two lists from the dictionary, in its order.
  void OnBeforeSerialize() {
    keys.clear();
    values.clear();
    for (const auto& [k, v] : *target) {
      keys.push_back(k);
      values.push_back(v);
    }
  }

  /// Builds a new dictionary from the pairs the two lists share; extra entries are dropped.
  /// A key given twice throws std::invalid_argument.
  void OnAfterDeserialize() {
    const size_t n = std::min(keys.size(), values.size());
    auto built = std::make_shared<std::map<TKey, TValue>>();
    for (size_t i = 0; i < n; ++i) {
      if (!built->emplace(keys[i], values[i]).second) {
        throw std::invalid_argument("a key occurs twice in \"keys\": " +
                                    nlohmann::json(keys[i]).dump());
      }
    }
    target = std::move(built);
  }

  const std::vector<TKey>& Keys() const { return keys; }
  const std::vector<TValue>& Values() const { return values; }

  // The hooks run here, not only on the whole document: a wrapper inside a record, a list or
  // another wrapper, at any depth, writes its dictionary and reads it back.
  friend void to_json(nlohmann::json& j, const Serialization& s) {
    nlohmann::json keys = nlohmann::json::array();
    nlohmann::json values = nlohmann::json::array();
    for (const auto& [k, v] : *s.target) {
      keys.push_back(k);
      values.push_back(v);
    }
    j = {{"keys", std::move(keys)}, {"values", std::move(values)}};
  }
  friend void from_json(const nlohmann::json& j, Serialization& s) {
    s.keys = j.value("keys", std::vector<TKey>{});
    s.values = j.value("values", std::vector<TValue>{});
    s.OnAfterDeserialize();
  }

 private:
  std::vector<TKey> keys;
  std::vector<TValue> values;
  std::shared_ptr<std::map<TKey, TValue>> target;
};
