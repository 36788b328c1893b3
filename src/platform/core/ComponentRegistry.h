#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>

#include "platform/core/Component.h"

namespace miro {

/// The component types that templates and scenes may name. Each type is added once, by name,
/// in one explicit list (the engine's own in RegisterEngineComponents, the game's in its own).
class ComponentRegistry final {
 public:
  using Factory = std::function<std::unique_ptr<Component>()>;
  /// Makes a copy of a component of the type, as read from its template.
  using Cloner = std::unique_ptr<Component> (*)(const Component&);

  static ComponentRegistry& Global();

  template <class T>
  void Add(std::string name) {
    Cloner clone = nullptr;
    if constexpr (std::is_copy_constructible_v<T>) {
      clone = [](const Component& c) -> std::unique_ptr<Component> {
        return MakeComponent<T>(static_cast<const T&>(c));
      };
    }
    add(
        std::move(name), typeid(T), [] { return MakeComponent<T>(); }, clone);
  }

  /// nullptr when no type has this name.
  std::unique_ptr<Component> Create(std::string_view name) const;
  bool Has(std::string_view name) const;
  /// The copier of the type with this name; nullptr when there is none or it cannot be copied.
  Cloner ClonerOf(std::string_view name) const;
  /// The registered name of a type, or an empty view.
  std::string_view NameOf(std::type_index type) const;

 private:
  void add(std::string name, std::type_index type, Factory factory, Cloner clone);

  std::map<std::string, Factory, std::less<>> factories;
  std::map<std::string, Cloner, std::less<>> cloners;
  std::unordered_map<std::type_index, std::string> names;
};

/// Adds the engine's own component types.
void RegisterEngineComponents(ComponentRegistry& registry);

}  // namespace miro
