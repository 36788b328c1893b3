/*
 * Runs a component's routines through its world and works out its type name. StartRoutine records
 * handles in `routines`, which StopAllRoutines empties. Both jobs go through `owner`, so it must
 * be set before they are called.
 */
#include "platform/core/Component.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/core/ComponentRegistry.h"
#include "platform/core/Fields.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "platform/core/World.h"

namespace miro {

Component::~Component() = default;

void Component::Describe(FieldReader&) {}
void Component::OnDrawScreen(ScreenDrawer&) {
  lacks |= kLacksDrawScreen;
}

RoutineHandle Component::StartRoutine(Routine routine) {
  std::erase_if(routines, [](const RoutineHandle& r) { return !r.IsRunning(); });
  RoutineHandle handle = owner->world.Routines().Start(Handle<Component>(this), std::move(routine));
  // The first stretch has already run inside Start, so a routine that finished there is not kept.
  if (handle.IsRunning()) routines.push_back(handle);
  return handle;
}

void Component::StopRoutine(const RoutineHandle& routine) {
  owner->world.Routines().Stop(routine);
}

void Component::StopAllRoutines() {
  // Emptied before the loop, so a stop that leads back here cannot change the list being walked.
  auto all = std::move(routines);
  routines.clear();
  for (const RoutineHandle& r : all) owner->world.Routines().Stop(r);
}

std::string_view Component::TypeName() const {
  std::string_view name = owner->world.TypeNameOf(typeid(*this));
  if (!name.empty()) return name;
  // Not registered: the C++ name, demangled once per type.
  static thread_local std::unordered_map<std::type_index, std::string> demangled;
  // The returned view points into this map, whose entries are not erased and stay put as it grows.
  auto [it, inserted] = demangled.try_emplace(typeid(*this));
  if (inserted) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> text(
        abi::__cxa_demangle(typeid(*this).name(), nullptr, nullptr, &status), &std::free);
    it->second = status == 0 && text ? text.get() : typeid(*this).name();
  }
  return it->second;
}

}  // namespace miro
