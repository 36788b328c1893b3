#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/core/Math.h"

namespace miro {

/// The natural size in pixels of an SVG picture, read from its root element's width and
/// height (in pixels or without a unit) or, without them, its viewBox. nullopt when the text
/// says neither in a form read here; the picture is then rasterised to learn it.
std::optional<Vec2> SvgNaturalSize(std::string_view text);
/// The same from the start of an SVG file; nullopt also when it cannot be read.
std::optional<Vec2> SvgFileSize(const std::filesystem::path& file);

}  // namespace miro
