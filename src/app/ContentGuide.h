#pragma once

#include <filesystem>
#include <string>

/// `miro-run --list-objects`: the object types an area's map can place (the templates of the
/// folders the game's own maps place from), each with the properties that set its components'
/// fields ("Type.field"), what each takes, its range and the template's value, as the Markdown
/// that docs/levels.md holds. Read from the components' own field descriptions, so the guide
/// says what the game reads. Throws ContentError when the content cannot be read.
std::string ObjectTypesGuide(const std::filesystem::path& assets);
