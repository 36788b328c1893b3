/*
 * Lists the regular files of the content folders, sorts their relative paths and hashes them as
 * one long text. The listing is finished before reading starts, and all the content is in memory
 * at once when Sha256 gets it. Changing the folders, the left-out extensions or the framing
 * changes the resulting hashes.
 */
#include "platform/store/ContentHash.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "platform/store/AtomicFile.h"
#include "platform/store/Crypto.h"

namespace miro {
namespace {

constexpr const char* kFolders[] = {"data", "maps", "scenes", "settings", "templates"};
constexpr const char* kLeftOut[] = {".png", ".svg", ".jpg", ".jpeg", ".ogg",
                                    ".wav", ".ttf", ".otf", ".md",   ".txt"};

// Compares in lower case, so "Map.PNG" is left out like "map.png".
bool LeftOut(const std::filesystem::path& file) {
  std::string extension = file.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return std::find(std::begin(kLeftOut), std::end(kLeftOut), extension) != std::end(kLeftOut);
}

}  // namespace

std::array<uint8_t, 32> ContentHash(const std::filesystem::path& assetRoot) {
  std::vector<std::string> files;
  for (const char* folder : kFolders) {
    const std::filesystem::path dir = assetRoot / folder;
    std::error_code ec;
    // A missing folder adds nothing to the hash.
    if (!std::filesystem::is_directory(dir, ec)) continue;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_regular_file(ec) && !LeftOut(it->path()))
        files.push_back(it->path().lexically_relative(assetRoot).generic_string());
    }
    // A listing cut short would otherwise hash as if the unseen files did not exist.
    if (ec) throw std::runtime_error(dir.string() + ": cannot list the content: " + ec.message());
  }
  // Directory iteration has no fixed order; without the sort, equal folders could hash differently
  // on two machines.
  std::sort(files.begin(), files.end());
  std::string all;
  for (const std::string& file : files) {
    const auto bytes = ReadWholeFile(assetRoot / file);
    if (!bytes) throw std::runtime_error((assetRoot / file).string() + ": went away while read");
    // Path and size first, each ended by a zero byte, so that no two listings read the same.
    all += file;
    all += '\0';
    all += std::to_string(bytes->size());
    all += '\0';
    all += *bytes;
  }
  const Bytes digest = Sha256(all);
  std::array<uint8_t, 32> hash{};
  std::copy(digest.begin(), digest.end(), hash.begin());
  return hash;
}

}  // namespace miro
