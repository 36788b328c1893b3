/*
 * Keeps one process-wide path that Set replaces and Get fills from SDL when it is empty.
 */
#include "platform/store/Paths.h"

#include <SDL.h>

#include <stdexcept>

namespace miro {
namespace {
std::filesystem::path& Dir() {
  static std::filesystem::path dir;
  return dir;
}
}  // namespace

void DataDirectory::Set(std::filesystem::path dir) {
  Dir() = std::move(dir);
}

bool DataDirectory::IsSet() {
  return !Dir().empty();
}

// The reference is to the shared path itself, so a later Set changes what its holder sees.
const std::filesystem::path& DataDirectory::Get() {
  std::filesystem::path& dir = Dir();
  if (dir.empty()) {
    char* pref = SDL_GetPrefPath("Kalo", "MiroRun");
    if (!pref)
      throw std::runtime_error(std::string("no per-user data directory: ") + SDL_GetError());
    dir = pref;
    SDL_free(pref);
  }
  std::error_code ec;
  // Runs on each call, so a directory deleted meanwhile is made again; an existing one is no
  // error.
  std::filesystem::create_directories(dir, ec);
  if (ec)
    throw std::runtime_error("cannot make the data directory " + dir.string() + ": " +
                             ec.message());
  return dir;
}

}  // namespace miro
