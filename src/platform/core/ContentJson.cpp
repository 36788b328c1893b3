#include "platform/core/ContentJson.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/core/ContentError.h"

namespace miro {

nlohmann::json ParseContentJson(std::string_view text, const std::string& file) {
  const auto limitDepth = [&file](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
    if (depth > kMaxJsonDepth && (event == nlohmann::json::parse_event_t::object_start ||
                                  event == nlohmann::json::parse_event_t::array_start)) {
      throw ContentError(file, "", "nested deeper than " + std::to_string(kMaxJsonDepth) +
                                       " lists and objects");
    }
    return true;
  };
  try {
    return nlohmann::json::parse(text, limitDepth);
  } catch (const nlohmann::json::parse_error& e) {
    throw ContentError(file, "", std::string("malformed JSON: ") + e.what());
  } catch (const nlohmann::json::exception& e) {
    // out_of_range: a number too large for any number type (1e400).
    throw ContentError(file, "", std::string("bad JSON value: ") + e.what());
  }
}

std::optional<std::string> ReadContentFile(const std::filesystem::path& file) {
  std::error_code ec;
  const auto status = std::filesystem::status(file, ec);
  if (!std::filesystem::exists(status)) return std::nullopt;
  if (std::filesystem::is_directory(status)) {
    throw ContentError(file.string(), "", "is a folder, not a file");
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) throw ContentError(file.string(), "", "cannot open the file");
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw ContentError(file.string(), "", "cannot read the file");
  return text.str();
}

}  // namespace miro
