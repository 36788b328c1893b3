/*
 * Finds the size of an SVG by scanning its text for the root tag, without a full XML parse. The
 * file version reads only the first 4096 bytes and hands them to the text version, which picks
 * attributes out of the tag and turns them into numbers. Whatever it cannot read plainly ends in
 * nullopt rather than a guess.
 */
#include "platform/render/Pictures.h"

#include <charconv>
#include <fstream>
#include <string>

#include "platform/core/FloatChars.h"

namespace miro {
namespace {

/// The value of an attribute of the element text, or nullopt.
std::optional<std::string_view> Attribute(std::string_view element, std::string_view name) {
  // Goes on past matches inside longer names: looking for "width" in a tag with stroke-width="2"
  // width="10", the first match follows a hyphen and is skipped, and the second gives 10.
  for (size_t at = element.find(name); at != std::string_view::npos;
       at = element.find(name, at + 1)) {
    // A whole attribute name: after a space, followed by = and a quote.
    if (at == 0 || (element[at - 1] != ' ' && element[at - 1] != '\n' && element[at - 1] != '\t' &&
                    element[at - 1] != '\r')) {
      continue;
    }
    size_t i = at + name.size();
    while (i < element.size() && element[i] == ' ') ++i;
    if (i >= element.size() || element[i] != '=') continue;
    ++i;
    while (i < element.size() && element[i] == ' ') ++i;
    if (i >= element.size() || (element[i] != '"' && element[i] != '\'')) continue;
    const char quote = element[i];
    const size_t end = element.find(quote, i + 1);
    if (end == std::string_view::npos) return std::nullopt;
    // A view into the caller's text, valid only as long as that text is.
    return element.substr(i + 1, end - i - 1);
  }
  return std::nullopt;
}

/// A length in pixels: a number, optionally followed by "px".
std::optional<float> Pixels(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.ends_with("px")) text.remove_suffix(2);
  float value = 0;
  const auto [end, error] = FloatFromChars(text.data(), text.data() + text.size(), value);
  // The number must use up the whole text, so "50%" and "2em" fail here. Writing !(value > 0)
  // instead of value <= 0 turns away NaN as well.
  if (error != std::errc() || end != text.data() + text.size() || !(value > 0) || value > 1e6f) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::optional<Vec2> SvgNaturalSize(std::string_view text) {
  size_t start = text.find("<svg");
  // Skips tags whose names merely begin with svg: a space, a line break, a tab or > must follow.
  while (start != std::string_view::npos && start + 4 < text.size() && text[start + 4] != ' ' &&
         text[start + 4] != '\n' && text[start + 4] != '\t' && text[start + 4] != '\r' &&
         text[start + 4] != '>') {
    start = text.find("<svg", start + 1);
  }
  if (start == std::string_view::npos) return std::nullopt;
  const size_t end = text.find('>', start);
  if (end == std::string_view::npos) return std::nullopt;
  const std::string_view element = text.substr(start, end - start);
  const auto width = Attribute(element, "width");
  const auto height = Attribute(element, "height");
  if (width && height) {
    const auto w = Pixels(*width);
    const auto h = Pixels(*height);
    if (w && h) return Vec2{*w, *h};
    return std::nullopt;  // other units, or percentages: left to the rasteriser
  }
  // With just one of the two given, the viewBox is not consulted.
  if (width || height) return std::nullopt;
  const auto box = Attribute(element, "viewBox");
  if (!box) return std::nullopt;
  // The four numbers are left, top, width and height, parted by spaces or commas: "0 0 24 48"
  // gives 24 × 48.
  float v[4] = {};
  std::string_view rest = *box;
  for (float& value : v) {
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == ',')) rest.remove_prefix(1);
    const auto [next, error] = FloatFromChars(rest.data(), rest.data() + rest.size(), value);
    if (error != std::errc()) return std::nullopt;
    rest.remove_prefix(static_cast<size_t>(next - rest.data()));
  }
  if (!(v[2] > 0) || !(v[3] > 0) || v[2] > 1e6f || v[3] > 1e6f) return std::nullopt;
  return Vec2{v[2], v[3]};
}

std::optional<Vec2> SvgFileSize(const std::filesystem::path& file) {
  // The root element comes first, after at most a prolog and a few comments.
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string head(4096, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  // A file shorter than the buffer leaves zero bytes at its end, which are cut off here.
  head.resize(static_cast<size_t>(in.gcount()));
  return SvgNaturalSize(head);
}

}  // namespace miro
