#pragma once

#include <string_view>
#include <vector>

namespace rank {

// The public board page's files (HTML, style, script), built into the program from server/web.
struct PageFile {
  const char* path;
  std::string_view content;
  std::string_view contentType;
};

const std::vector<PageFile>& BoardPageFiles();

}  // namespace rank
