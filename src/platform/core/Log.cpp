/*
 * Sends each log message to a console logger and to registered listeners. Every call works on one
 * shared LogState, and the four level functions all go through Write, which filters first, then
 * prints, then calls the listeners. LogCapture is itself such a listener, registered for as long
 * as it lives.
 */
#include "platform/core/Log.h"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <map>
#include <memory>
#include <mutex>

namespace miro {
namespace {

struct LogState {
  std::shared_ptr<spdlog::logger> logger;
  std::map<int, Log::Listener> listeners;
  int nextId = 1;
  LogLevel minimum =
#ifdef NDEBUG
      LogLevel::Info;
#else
      LogLevel::Debug;
#endif
  bool console = true;
};

LogState& State() {
  // Built on the first call, so logging already works while other static objects are being
  // initialised.
  static LogState state = [] {
    LogState s;
    s.logger = std::make_shared<spdlog::logger>(
        "miro", std::make_shared<spdlog::sinks::stderr_color_sink_st>());
    s.logger->set_pattern("%^[%L]%$ %v");
    // The logger lets every level through; the one filter is minimum, tested in Write, so that it
    // holds for listeners as well.
    s.logger->set_level(spdlog::level::trace);
    return s;
  }();
  return state;
}

spdlog::level::level_enum ToSpd(LogLevel level) {
  switch (level) {
    case LogLevel::Debug:
      return spdlog::level::debug;
    case LogLevel::Info:
      return spdlog::level::info;
    case LogLevel::Warning:
      return spdlog::level::warn;
    case LogLevel::Error:
      return spdlog::level::err;
  }
  return spdlog::level::info;
}

}  // namespace

std::string_view LogLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Debug:
      return "debug";
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
  }
  return "info";
}

void Log::Write(LogLevel level, std::string_view message) {
  LogState& s = State();
  // Relies on LogLevel being declared from least to most severe: with minimum at Warning, Debug
  // and Info stop here.
  if (level < s.minimum) return;
  // The message is passed as an argument, not as the format, so braces in it are printed as they
  // are.
  if (s.console) s.logger->log(ToSpd(level), "{}", message);
  const std::string text(message);
  // A listener may add or remove listeners; iterate over a copy of the ids.
  std::vector<int> ids;
  for (const auto& [id, _] : s.listeners) ids.push_back(id);
  for (int id : ids) {
    // Looked up again because an earlier listener may have removed this one. A listener added
    // during the loop gets its first message from the next Write.
    auto it = s.listeners.find(id);
    if (it != s.listeners.end()) it->second(level, text);
  }
}

void Log::Debug(std::string_view message) {
  Write(LogLevel::Debug, message);
}
void Log::Info(std::string_view message) {
  Write(LogLevel::Info, message);
}
void Log::Warning(std::string_view message) {
  Write(LogLevel::Warning, message);
}
void Log::Error(std::string_view message) {
  Write(LogLevel::Error, message);
}

int Log::AddListener(Listener listener) {
  LogState& s = State();
  // Ids count up and are not handed out again after a removal, so an old id cannot remove a newer
  // listener.
  const int id = s.nextId++;
  s.listeners.emplace(id, std::move(listener));
  return id;
}

void Log::RemoveListener(int id) {
  State().listeners.erase(id);
}
void Log::SetMinimumLevel(LogLevel level) {
  State().minimum = level;
}
void Log::SetConsoleEnabled(bool enabled) {
  State().console = enabled;
}

// The listener keeps this object's address, so the capture must stay in place until its destructor
// unregisters it.
LogCapture::LogCapture()
    : listenerId(Log::AddListener([this](LogLevel level, const std::string& message) {
        entries.push_back({level, message});
      })) {}

LogCapture::~LogCapture() {
  Log::RemoveListener(listenerId);
}

int LogCapture::Count(LogLevel level, std::string_view text) const {
  int n = 0;
  for (const Entry& e : entries) {
    // An empty text is found in every message, so it counts all entries of the level.
    if (e.level == level && e.message.find(text) != std::string::npos) ++n;
  }
  return n;
}

}  // namespace miro
