#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace miro {

/// Deepest nesting of arrays and objects a content file may have. Deeper documents are refused
/// when read, so that nothing walking them later can run out of stack.
inline constexpr int kMaxJsonDepth = 128;

/// Parses the JSON of a content file. Throws ContentError naming the file for malformed JSON,
/// a number that does not fit (1e400), and nesting deeper than kMaxJsonDepth.
nlohmann::json ParseContentJson(std::string_view text, const std::string& file);

/// The text of a content file, or nothing when there is no file at the path. Throws ContentError
/// when something else is there (a folder) or it cannot be read.
std::optional<std::string> ReadContentFile(const std::filesystem::path& file);

}  // namespace miro
