/*
 * Stamps events with frame, time and type and hands them to the sink of one process-wide current
 * log, which is not owned and must outlive its time as current.
 */
#include "platform/core/EventLog.h"

#include <cmath>

#include "platform/core/World.h"

namespace miro {
namespace {
EventLog* current = nullptr;
}

EventLog EventLog::ToStream(std::ostream& out) {
  return EventLog([&out](const nlohmann::json& event) {
    // Invalid UTF-8 is replaced, where the default handler would throw.
    out << event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    out.flush();
  });
}

EventLog* EventLog::Current() {
  return current;
}
void EventLog::SetCurrent(EventLog* log) {
  current = log;
}

void EventLog::Emit(std::string_view type, nlohmann::json fields) {
  if (!current) return;
  nlohmann::json event = nlohmann::json::object();
  const World* rt = World::Current();
  event["frame"] = rt ? rt->FrameCount() : 0;
  // Rounded to microseconds so that logs read cleanly and compare across runs.
  event["time"] = rt ? std::round(rt->GameTime() * 1e6) / 1e6 : 0.0;
  event["type"] = type;
  // A field with a stamped name replaces the stamp.
  for (auto& [key, value] : fields.items()) event[key] = value;
  current->sink(event);
}

}  // namespace miro
