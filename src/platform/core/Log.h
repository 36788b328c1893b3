#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace miro {

enum class LogLevel { Debug, Info, Warning, Error };

std::string_view LogLevelName(LogLevel level);  // "debug", "info", "warning", "error"

/// The game's log, over spdlog. Messages go to standard error and to every listener.
/// Listeners let the event log and tests see each message with its level.
class Log final {
 public:
  using Listener = std::function<void(LogLevel, const std::string&)>;

  static void Debug(std::string_view message);
  static void Info(std::string_view message);
  static void Warning(std::string_view message);
  static void Error(std::string_view message);
  static void Write(LogLevel level, std::string_view message);

  /// Returns an id for RemoveListener.
  static int AddListener(Listener listener);
  static void RemoveListener(int id);

  /// Messages below this level are dropped (default: Info; Debug in debug builds).
  static void SetMinimumLevel(LogLevel level);
  /// Whether messages also go to standard error (on by default).
  static void SetConsoleEnabled(bool enabled);
};

/// Captures every message logged while it lives. For tests and tools.
class LogCapture final {
 public:
  struct Entry {
    LogLevel level;
    std::string message;
  };

  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<Entry>& Entries() const { return entries; }
  /// How many messages of this level contain the text.
  int Count(LogLevel level, std::string_view text) const;
  void Clear() { entries.clear(); }

 private:
  int listenerId;
  std::vector<Entry> entries;
};

}  // namespace miro
