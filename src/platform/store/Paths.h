#pragma once

#include <filesystem>

namespace miro {

/// The per-user data directory: set from the command line (--data-dir), or SDL's preference
/// path for this game. Made when first asked for.
class DataDirectory final {
 public:
  static void Set(std::filesystem::path dir);
  /// Whether a directory was set (or the preference path already taken).
  static bool IsSet();
  /// Throws std::runtime_error when there is none and none can be made.
  static const std::filesystem::path& Get();
};

}  // namespace miro
