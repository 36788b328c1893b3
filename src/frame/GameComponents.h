#pragma once

namespace miro {
class ComponentRegistry;
}

/// Adds every component type of the game (and the engine's) to the registry, in one list.
void RegisterGameComponents(miro::ComponentRegistry& registry);
