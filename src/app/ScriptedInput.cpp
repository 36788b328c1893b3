#include "app/ScriptedInput.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

namespace {

float Coordinate(const nlohmann::json& j, const std::string& where) {
  if (!j.is_number()) throw std::runtime_error(where + ": expected a number");
  return j.get<float>();
}

}  // namespace

ScriptedInput ScriptedInput::Load(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error(file.string() + ": cannot open the input script");
  std::ostringstream text;
  text << in.rdbuf();
  return Parse(text.str(), file.string());
}

ScriptedInput ScriptedInput::Parse(const std::string& text, const std::string& fileName) {
  ScriptedInput script;
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    const std::string where = fileName + ":" + std::to_string(number);
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
    if (j.is_discarded() || !j.is_object()) throw std::runtime_error(where + ": not a JSON object");
    if (!j.contains("frame") || !j["frame"].is_number_unsigned() || j["frame"].get<uint64_t>() == 0) {
      throw std::runtime_error(where + ": \"frame\" must be a frame number from 1");
    }
    const uint64_t frame = j["frame"].get<uint64_t>();
    if (j.contains("tap")) {
      const auto& tap = j["tap"];
      if (!tap.is_array() || tap.size() != 2) throw std::runtime_error(where + ": \"tap\" needs [x, y]");
      const miro::Vec2 at{Coordinate(tap[0], where + ": tap x"), Coordinate(tap[1], where + ": tap y")};
      script.events.emplace(frame, Event{Event::Kind::Down, at, {}});
      script.events.emplace(frame + 1, Event{Event::Kind::Up, at, {}});
    } else if (j.contains("pointer")) {
      const std::string action = j["pointer"].is_string() ? j["pointer"].get<std::string>() : "";
      Event e{Event::Kind::Move, {}, {}};
      if (action == "down") {
        e.kind = Event::Kind::Down;
      } else if (action == "up") {
        e.kind = Event::Kind::Up;
      } else if (action != "move") {
        throw std::runtime_error(where + ": \"pointer\" must be \"down\", \"up\" or \"move\"");
      }
      if (!j.contains("x") || !j.contains("y")) throw std::runtime_error(where + ": pointer needs x and y");
      e.at = {Coordinate(j["x"], where + ": x"), Coordinate(j["y"], where + ": y")};
      script.events.emplace(frame, e);
    } else if (j.contains("mouse")) {
      if (j["mouse"] != "right") throw std::runtime_error(where + ": \"mouse\" must be \"right\"");
      script.events.emplace(frame, Event{Event::Kind::Right, {}, {}});
    } else if (j.contains("key")) {
      if (!j["key"].is_string() || j["key"].get<std::string>().empty()) {
        throw std::runtime_error(where + ": \"key\" must be a key name such as \"LeftShift\"");
      }
      script.events.emplace(frame, Event{Event::Kind::Key, {}, j["key"].get<std::string>()});
    } else if (j.contains("focus")) {
      if (j["focus"] != "lost") throw std::runtime_error(where + ": \"focus\" must be \"lost\"");
      script.events.emplace(frame, Event{Event::Kind::FocusLost, {}, {}});
    } else {
      throw std::runtime_error(where + ": expected one of \"tap\", \"pointer\", \"mouse\", \"key\", \"focus\"");
    }
  }
  return script;
}

void ScriptedInput::Poll(miro::Input& input, uint64_t frame) {
  auto [begin, end] = events.equal_range(frame);
  for (auto it = begin; it != end; ++it) {
    const Event& e = it->second;
    switch (e.kind) {
      case Event::Kind::Down: input.PressPointer(e.at); break;
      case Event::Kind::Up: input.ReleasePointer(e.at); break;
      case Event::Kind::Move: input.MovePointer(e.at); break;
      case Event::Kind::Right: input.PressRight(); break;
      case Event::Kind::Key: input.PressKey(e.key); break;
      case Event::Kind::FocusLost: input.LoseFocus(); break;
    }
  }
}

size_t ScriptedInput::EventCount() const { return events.size(); }
