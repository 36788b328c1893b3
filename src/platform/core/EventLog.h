#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string_view>

namespace miro {

/// The program's observable record: one JSON object per event, each with "frame", "time"
/// (scaled game time in seconds) and "type", then the event's own fields. Written as JSON Lines
/// by the headless mode; tests and tools can take the objects directly.
class EventLog final {
 public:
  using Sink = std::function<void(const nlohmann::json&)>;

  explicit EventLog(Sink sink) : sink(std::move(sink)) {}
  /// Writes each event as one line to the stream, flushed.
  static EventLog ToStream(std::ostream& out);

  /// The log events go to; nullptr when nobody listens, and emitting is then free.
  static EventLog* Current();
  static void SetCurrent(EventLog* log);

  /// Adds frame, time and type to the fields and passes the event on.
  static void Emit(std::string_view type, nlohmann::json fields = nlohmann::json::object());

 private:
  Sink sink;
};

}  // namespace miro
