#include "platform/store/RecordJson.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace miro::record_json {

std::optional<nlohmann::json> ParseRecord(std::string_view text) {
  bool tooDeep = false;
  const auto limitDepth = [&tooDeep](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
    if (depth > 128) tooDeep = true;
    return !tooDeep;
  };
  nlohmann::json j = nlohmann::json::parse(text, limitDepth, false);
  if (tooDeep || j.is_discarded() || !j.is_object()) return std::nullopt;
  return j;
}

nlohmann::json Neutral(const nlohmann::json& value) {
  if (value.is_number_float()) return 0.0;
  if (value.is_array()) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& v : value) out.push_back(Neutral(v));
    return out;
  }
  if (value.is_object()) {
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [k, v] : value.items()) out[k] = Neutral(v);
    return out;
  }
  return value;
}

std::string KindMismatch(const nlohmann::json& given, const nlohmann::json& held,
                         const std::string& at) {
  bool fits = true;
  switch (held.type()) {
    case nlohmann::json::value_t::boolean:
      fits = given.is_boolean();
      break;
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
      fits = given.is_number_integer();
      break;
    case nlohmann::json::value_t::number_float:
      fits = given.is_number();
      break;
    case nlohmann::json::value_t::string:
      fits = given.is_string();
      break;
    case nlohmann::json::value_t::array:
      if (!given.is_array()) return at;
      for (size_t i = 0; i < given.size() && i < held.size(); ++i) {
        if (auto deeper = KindMismatch(given[i], held[i], at + "[" + std::to_string(i) + "]");
            !deeper.empty()) {
          return deeper;
        }
      }
      break;
    case nlohmann::json::value_t::object:
      if (!given.is_object()) return at;
      for (const auto& [k, v] : given.items()) {
        if (!held.contains(k)) continue;
        if (auto deeper = KindMismatch(v, held[k], at + "." + k); !deeper.empty()) return deeper;
      }
      break;
    default:
      break;  // null: a field that takes anything (an optional, a pointer)
  }
  return fits ? "" : at;
}

std::string ValueMismatch(const nlohmann::json& given, const nlohmann::json& held,
                          const std::string& at) {
  if (given.is_number() && held.is_number()) {
    if (given.is_number_float() || held.is_number_float()) {
      // A float field holds the nearest float; only a value that did not survive is refused.
      const double g = given.get<double>(), h = held.get<double>();
      if (g == h) return "";
      const double largest = std::numeric_limits<float>::max();
      if (!(std::fabs(g) <= largest && std::fabs(h) <= largest)) return at;
      return static_cast<float>(g) == static_cast<float>(h) ? "" : at;
    }
    // nlohmann compares an unsigned number with a signed one as signed: 2^64 - 1 would equal -1.
    if (given.is_number_unsigned() != held.is_number_unsigned()) {
      const nlohmann::json& u = given.is_number_unsigned() ? given : held;
      const nlohmann::json& i = given.is_number_unsigned() ? held : given;
      const int64_t signedValue = i.get<int64_t>();
      return signedValue >= 0 && static_cast<uint64_t>(signedValue) == u.get<uint64_t>() ? "" : at;
    }
    return given == held ? "" : at;
  }
  if (given.is_array() && held.is_array()) {
    // A record may write a list in its own way: a dictionary writes its pairs in key order and
    // only the pairs it keeps. Entries it dropped are not changes, and an entry found elsewhere
    // in the list is not changed either.
    const size_t n = std::min(given.size(), held.size());
    for (size_t i = 0; i < n; ++i) {
      auto deeper = ValueMismatch(given[i], held[i], at + "[" + std::to_string(i) + "]");
      if (deeper.empty()) continue;
      bool elsewhere = false;
      for (size_t k = 0; k < held.size() && !elsewhere; ++k) {
        elsewhere = k != i && ValueMismatch(given[i], held[k], "x").empty();
      }
      if (!elsewhere) return deeper;
    }
    return "";
  }
  if (given.is_object() && held.is_object()) {
    for (const auto& [k, v] : given.items()) {
      if (!held.contains(k)) continue;
      if (auto deeper = ValueMismatch(v, held[k], at + "." + k); !deeper.empty()) return deeper;
    }
    return "";
  }
  return given == held ? "" : at;
}

}  // namespace miro::record_json
