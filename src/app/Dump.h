#pragma once

#include <nlohmann/json.hpp>

#include "platform/runtime/Runtime.h"

/// The live object tree: for each object its name, active flag, layer, tag, world position,
/// component type names and children.
nlohmann::json DumpObjects(const miro::Runtime& runtime);
