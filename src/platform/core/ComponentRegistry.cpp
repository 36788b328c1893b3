/*
 * Keeps three tables that add fills together: type to name, name to cloner and name to factory.
 * Looking up something unknown gives null, false or an empty view instead of failing.
 */
#include "platform/core/ComponentRegistry.h"

namespace miro {

ComponentRegistry& ComponentRegistry::Global() {
  static ComponentRegistry registry;
  return registry;
}

void ComponentRegistry::add(std::string name, std::type_index type, Factory factory, Cloner clone) {
  names[type] = name;
  cloners[name] = clone;
  // `name` is moved only here because the two lines above still copy it. Adding a name again
  // replaces its factory.
  factories[std::move(name)] = std::move(factory);
}

ComponentRegistry::Cloner ComponentRegistry::ClonerOf(std::string_view name) const {
  auto it = cloners.find(name);
  return it == cloners.end() ? nullptr : it->second;
}

std::unique_ptr<Component> ComponentRegistry::Create(std::string_view name) const {
  auto it = factories.find(name);
  return it == factories.end() ? nullptr : it->second();
}

bool ComponentRegistry::Has(std::string_view name) const {
  return factories.contains(name);
}

std::string_view ComponentRegistry::NameOf(std::type_index type) const {
  auto it = names.find(type);
  return it == names.end() ? std::string_view() : std::string_view(it->second);
}

}  // namespace miro
