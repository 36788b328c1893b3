#pragma once

// The shared table of names (names/name_cases.json), read by the game's and the server's tests.
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace names::testing {

struct NameCase {
  std::string text;                 // the name as typed
  std::optional<std::string> name;  // as kept, when it is acceptable
  std::string fault;                // the NameFaultKey that refuses it, otherwise
  std::string why;
};

inline std::vector<NameCase> LoadNameCases(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read the table of names " + path);
  const nlohmann::json table = nlohmann::json::parse(in);
  std::vector<NameCase> cases;
  for (const nlohmann::json& c : table.at("cases")) {
    NameCase nc;
    if (c.contains("bytes")) {
      const std::string hex = c.at("bytes");
      for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        nc.text.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
      }
    } else {
      nc.text = c.at("text");
    }
    if (c.contains("name")) nc.name = c.at("name").get<std::string>();
    nc.fault = c.value("fault", "");
    nc.why = c.value("why", "");
    if (nc.name.has_value() == !nc.fault.empty()) {
      throw std::runtime_error(path + ": a case needs a name or a fault, not both: " + c.dump());
    }
    cases.push_back(std::move(nc));
  }
  return cases;
}

}  // namespace names::testing
