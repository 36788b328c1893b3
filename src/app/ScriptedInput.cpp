/*
 * Reads a JSON Lines script into events sorted by frame, then feeds them to the game's input as
 * the frames come. Load fetches the text and hands it to Parse, which checks it line by line and
 * throws at the first bad one, so a mistake shows before any frame is played. Poll then looks up
 * the events of the frame it is given and passes them on as input calls. The script is not changed
 * by playing it.
 */
#include "app/ScriptedInput.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

namespace {

// A pointer far off any screen is a mistake in the script, and would overflow where it is
// turned into pixels.
constexpr double kMaxCoordinate = 1e6;
// Frames of a run that lasts longer than anyone waits, and whose next frame still counts up.
constexpr uint64_t kMaxFrame = uint64_t{1} << 40;

// Gives one checked coordinate, in the range -1000000 to 1000000 with both ends allowed; where
// starts the message.
float Coordinate(const nlohmann::json& j, const std::string& where) {
  if (!j.is_number()) throw std::runtime_error(where + ": expected a number");
  const double v = j.get<double>();
  // Written as "not within" rather than "greater than", so that a NaN, which fails every
  // comparison, would be refused too.
  if (!(std::fabs(v) <= kMaxCoordinate)) {
    throw std::runtime_error(where + ": " + j.dump() +
                             " is off any screen (at most 1000000 pixels)");
  }
  return static_cast<float>(v);
}

}  // namespace

ScriptedInput ScriptedInput::Load(const std::filesystem::path& file) {
  std::error_code ec;
  // Opening a folder as a file can succeed on some systems, so it is ruled out first. The error
  // code keeps this check from throwing: a file that does not exist falls through to the message
  // below.
  if (std::filesystem::is_directory(file, ec)) {
    throw std::runtime_error(file.string() + ": is a folder, not an input script");
  }
  std::ifstream in(file);
  if (!in) throw std::runtime_error(file.string() + ": cannot open the input script");
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw std::runtime_error(file.string() + ": cannot read the input script");
  return Parse(text.str(), file.string());
}

// The file name is used only in messages, so text from anywhere can be parsed.
ScriptedInput ScriptedInput::Parse(const std::string& text, const std::string& fileName) {
  ScriptedInput script;
  std::istringstream lines(text);
  std::string line;
  // The count goes up for blank lines too, so the number in a message matches the line in an
  // editor.
  for (int number = 1; std::getline(lines, line); ++number) {
    const std::string where = fileName + ":" + std::to_string(number);
    // The \r is there for files with Windows line ends, where a blank line still holds one.
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    // With exceptions off, bad JSON comes back as a discarded value, and the message can then name
    // the file and line.
    nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
    if (j.is_discarded() || !j.is_object()) throw std::runtime_error(where + ": not a JSON object");
    // The type is tested before the value is read. -1 and 120.0 are both refused, as neither is
    // parsed as an unsigned integer.
    if (!j.contains("frame") || !j["frame"].is_number_unsigned() ||
        j["frame"].get<uint64_t>() == 0 || j["frame"].get<uint64_t>() > kMaxFrame) {
      throw std::runtime_error(where + ": \"frame\" must be a frame number from 1 to 2^40");
    }
    const uint64_t frame = j["frame"].get<uint64_t>();
    // One line makes one kind of event: the first key found in this chain wins, so a line with
    // both "tap" and "key" only taps.
    if (j.contains("tap")) {
      const auto& tap = j["tap"];
      if (!tap.is_array() || tap.size() != 2)
        throw std::runtime_error(where + ": \"tap\" needs [x, y]");
      const miro::Vec2 at{Coordinate(tap[0], where + ": tap x"),
                          Coordinate(tap[1], where + ": tap y")};
      // A tap at frame 120 becomes a press in 120 and a release in 121 at the same spot. The limit
      // on frame keeps the + 1 from overflowing.
      script.events.emplace(frame, Event{Event::Kind::Down, at, {}});
      script.events.emplace(frame + 1, Event{Event::Kind::Up, at, {}});
    } else if (j.contains("pointer")) {
      // A value that is not a string becomes empty text, and so ends in the same error as an
      // unknown action.
      const std::string action = j["pointer"].is_string() ? j["pointer"].get<std::string>() : "";
      Event e{Event::Kind::Move, {}, {}};
      if (action == "down") {
        e.kind = Event::Kind::Down;
      } else if (action == "up") {
        e.kind = Event::Kind::Up;
      } else if (action != "move") {
        throw std::runtime_error(where + ": \"pointer\" must be \"down\", \"up\" or \"move\"");
      }
      // Needed for "up" as well, since the release is passed on with its position.
      if (!j.contains("x") || !j.contains("y"))
        throw std::runtime_error(where + ": pointer needs x and y");
      e.at = {Coordinate(j["x"], where + ": x"), Coordinate(j["y"], where + ": y")};
      script.events.emplace(frame, e);
    } else if (j.contains("mouse")) {
      if (j["mouse"] != "right") throw std::runtime_error(where + ": \"mouse\" must be \"right\"");
      script.events.emplace(frame, Event{Event::Kind::Right, {}, {}});
    } else if (j.contains("key")) {
      // Only the form is checked here; a misspelt key name is accepted.
      if (!j["key"].is_string() || j["key"].get<std::string>().empty()) {
        throw std::runtime_error(where + ": \"key\" must be a key name such as \"LeftShift\"");
      }
      script.events.emplace(frame, Event{Event::Kind::Key, {}, j["key"].get<std::string>()});
    } else if (j.contains("text")) {
      // Typed text, as a keyboard or an input method sends it while a text field takes typing.
      if (!j["text"].is_string() || j["text"].get<std::string>().empty()) {
        throw std::runtime_error(where + ": \"text\" must be the typed text, such as \"ミロ\"");
      }
      script.events.emplace(frame, Event{Event::Kind::Text, {}, j["text"].get<std::string>()});
    } else if (j.contains("focus")) {
      if (j["focus"] != "lost" && j["focus"] != "gained") {
        throw std::runtime_error(where + ": \"focus\" must be \"lost\" or \"gained\"");
      }
      script.events.emplace(
          frame,
          Event{j["focus"] == "lost" ? Event::Kind::FocusLost : Event::Kind::FocusGained, {}, {}});
    } else {
      throw std::runtime_error(
          where +
          ": expected one of \"tap\", \"pointer\", \"mouse\", \"key\", \"text\", \"focus\"");
    }
  }
  return script;
}

// Events of one frame are applied in the order they were added, as a multimap keeps equal keys in
// that order. Nothing is removed, so asking for a frame twice applies it twice, and events of a
// frame that is never asked for are not made up later.
void ScriptedInput::Poll(miro::Input& input, uint64_t frame) {
  auto [begin, end] = events.equal_range(frame);
  for (auto it = begin; it != end; ++it) {
    const Event& e = it->second;
    switch (e.kind) {
      case Event::Kind::Down:
        input.PressPointer(e.at);
        break;
      case Event::Kind::Up:
        input.ReleasePointer(e.at);
        break;
      case Event::Kind::Move:
        input.MovePointer(e.at);
        break;
      case Event::Kind::Right:
        input.PressRight();
        break;
      case Event::Kind::Key:
        input.PressKey(e.key);
        break;
      // Text reaches only a text field that takes typing, as it does from a window.
      case Event::Kind::Text:
        if (input.TextInputWanted()) input.AddText(e.key);
        break;
      case Event::Kind::FocusLost:
        input.LoseFocus();
        break;
      case Event::Kind::FocusGained:
        input.GainFocus();
        break;
    }
  }
}

// Counts events, not script lines: a tap counts as two, so a script with one tap and one key gives
// 3.
size_t ScriptedInput::EventCount() const {
  return events.size();
}
