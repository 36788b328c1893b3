#include "platform/core/ContentJson.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/core/ContentError.h"

namespace miro {

namespace {

/// nlohmann's own document builder with a count of open lists and objects, so that a file
/// nested too deep is refused while it is read, at the plain parser's speed.
class DepthLimitedBuilder : public nlohmann::detail::json_sax_dom_parser<nlohmann::json> {
 public:
  DepthLimitedBuilder(nlohmann::json& result, const std::string& file)
      : json_sax_dom_parser(result, true), file(file) {}

  bool start_object(std::size_t size) {
    enter();
    return json_sax_dom_parser::start_object(size);
  }
  bool end_object() {
    --depth;
    return json_sax_dom_parser::end_object();
  }
  bool start_array(std::size_t size) {
    enter();
    return json_sax_dom_parser::start_array(size);
  }
  bool end_array() {
    --depth;
    return json_sax_dom_parser::end_array();
  }

 private:
  void enter() {
    // The outermost list or object is at depth 0.
    if (depth++ > kMaxJsonDepth) {
      throw ContentError(
          file, "", "nested deeper than " + std::to_string(kMaxJsonDepth) + " lists and objects");
    }
  }

  const std::string& file;
  int depth = 0;
};

}  // namespace

nlohmann::json ParseContentJson(std::string_view text, const std::string& file) {
  nlohmann::json result;
  DepthLimitedBuilder builder(result, file);
  try {
    nlohmann::json::sax_parse(text, &builder);
  } catch (const nlohmann::json::parse_error& e) {
    throw ContentError(file, "", std::string("malformed JSON: ") + e.what());
  } catch (const nlohmann::json::exception& e) {
    // out_of_range: a number too large for any number type (1e400).
    throw ContentError(file, "", std::string("bad JSON value: ") + e.what());
  }
  return result;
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
