#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/core/Input.h"

/// Headless input from a JSON Lines script (see --help). Each event applies in its frame.
class ScriptedInput final : public miro::InputSource {
 public:
  struct Event {
    enum class Kind { Down, Up, Move, Right, Key, FocusLost } kind;
    miro::Vec2 at;
    std::string key;
  };

  /// Throws std::runtime_error naming the file, the line and what is wrong.
  static ScriptedInput Load(const std::filesystem::path& file);
  static ScriptedInput Parse(const std::string& text, const std::string& fileName);

  void Poll(miro::Input& input, uint64_t frame) override;
  size_t EventCount() const;

 private:
  std::multimap<uint64_t, Event> events;
};
