#pragma once

// The fixture of the out-game screens' scenarios: the real program, headless, its buttons found
// in --dump and tapped through --input, as a player would, the event log saying what happened.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/TestRuntime.h"
#include "support/TestStage.h"

namespace screens_test {

using nlohmann::json;

class ScreensTest : public ::testing::Test {
 protected:
  testing_support::TempAssets dir;
  std::string script;  // the --input lines so far
  std::string seed;    // settings.json that each pass starts with, when not empty
  std::function<void(const std::filesystem::path&)> prepareData;  // more of the data folder
  std::map<std::string, std::string> files;  // other files each pass's data directory starts with
  std::string runAs;  // when not empty, the command the game runs under (setpriv as another user)

  /// Runs the game from the title for `frames` frames with the script so far; returns its events
  /// and fills the dumps asked for (frame -> tree).
  std::vector<json> Play(uint64_t frames, std::map<uint64_t, json>* dumps = nullptr,
                         const std::string& extra = "") {
    // Every pass plays from a fresh start: nothing kept from the pass before.
    std::filesystem::remove_all(dir.Root() / "data");
    if (!seed.empty()) {
      std::filesystem::create_directories(dir.Root() / "data");
      std::ofstream(dir.Root() / "data" / "settings.json") << seed;
    }
    for (const auto& [name, bytes] : files) {
      std::filesystem::create_directories((dir.Root() / "data" / name).parent_path());
      std::ofstream(dir.Root() / "data" / name, std::ios::binary) << bytes;
    }
    if (prepareData) {
      std::filesystem::create_directories(dir.Root() / "data");
      prepareData(dir.Root() / "data");
    }
    const auto input = dir.Root() / "input.jsonl";
    std::ofstream(input) << script;
    const auto eventsFile = dir.Root() / "events.jsonl";
    std::string args = " --frames " + std::to_string(frames) + " --seed 3 --input " +
                       input.string() + " --events " + eventsFile.string() + " " + extra;
    if (dumps) {
      for (auto& [frame, tree] : *dumps) {
        args += " --dump " + std::to_string(frame) + ":" +
                (dir.Root() / ("dump" + std::to_string(frame) + ".json")).string();
      }
    }
    const std::string command = runAs + " " + MIRO_RUN_BINARY + " --headless --data-dir " +
                                (dir.Root() / "data").string() + args + " 2> " +
                                (dir.Root() / "err.txt").string();
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::vector<json> events;
    std::ifstream in(eventsFile);
    for (std::string line; std::getline(in, line);) events.push_back(json::parse(line));
    if (dumps) {
      for (auto& [frame, tree] : *dumps) {
        std::ifstream d(dir.Root() / ("dump" + std::to_string(frame) + ".json"));
        tree = json::parse(d);
      }
    }
    return events;
  }

  static std::vector<json> Ranking(const std::vector<json>& events, const std::string& action) {
    std::vector<json> out;
    for (const json& e : events) {
      if (e["type"] == "ranking" && e["action"] == action) out.push_back(e);
    }
    return out;
  }
  static std::vector<json> OfType(const std::vector<json>& events, const std::string& type) {
    std::vector<json> out;
    for (const json& e : events) {
      if (e["type"] == type) out.push_back(e);
    }
    return out;
  }
  static uint64_t FirstFrame(const std::vector<json>& events, const std::string& type,
                             const std::string& key = "", const std::string& value = "",
                             uint64_t after = 0) {
    for (const json& e : events) {
      if (e["type"] == type && e["frame"].get<uint64_t>() > after &&
          (key.empty() || (e.contains(key) && e[key] == value))) {
        return e["frame"];
      }
    }
    return 0;
  }

  /// The object at a path of names from a top-level object, in a dump.
  static const json* At(const json& tree, const std::string& path) {
    std::istringstream parts(path);
    std::string part;
    std::getline(parts, part, '/');
    const json* node = nullptr;
    for (const json& o : tree["objects"]) {
      if (o["name"] == part) node = &o;
    }
    while (node && std::getline(parts, part, '/')) {
      const json* next = nullptr;
      for (const json& c : (*node)["children"]) {
        if (c["name"] == part) next = &c;
      }
      node = next;
    }
    return node;
  }
  /// Taps the middle of a shown element found in a dump, at a frame.
  void Tap(const json& tree, const std::string& path, uint64_t frame) {
    const json* node = At(tree, path);
    ASSERT_TRUE(node) << path << " is not in the dump of frame " << tree["frame"];
    ASSERT_TRUE((*node)["shown"].get<bool>()) << path << " is not shown";
    const json& r = (*node)["rect"];
    const double x = r[0].get<double>() + r[2].get<double>() / 2;
    const double y = r[1].get<double>() + r[3].get<double>() / 2;
    script += json{{"frame", frame}, {"tap", {x, y}}}.dump() + "\n";
  }
  void Add(const json& line) { script += line.dump() + "\n"; }

  json Settings() {
    std::ifstream in(dir.Root() / "data" / "settings.json");
    return json::parse(in);
  }
};

/// Where an element found in a dump is tapped: the middle of its rectangle.
inline json Middle(const json& node) {
  const json& r = node["rect"];
  return {r[0].get<double>() + r[2].get<double>() / 2, r[1].get<double>() + r[3].get<double>() / 2};
}

/// The first object of that name anywhere in a dump.
inline const json* Named(const json& node, const std::string& name) {
  if (node.contains("name") && node["name"] == name) return &node;
  for (const char* list : {"objects", "children"}) {
    if (!node.contains(list)) continue;
    for (const json& c : node[list]) {
      if (const json* found = Named(c, name)) return found;
    }
  }
  return nullptr;
}

}  // namespace screens_test
