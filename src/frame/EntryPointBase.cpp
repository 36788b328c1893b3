#include "frame/EntryPointBase.h"

#include "platform/runtime/Runtime.h"

void EntryPointBase::Describe(miro::FieldReader& f) {
  f.Field("managerPrefabs", managerPrefabs);
}

std::map<std::string, miro::Handle<miro::Object>>& EntryPointBase::managers() {
  static std::map<std::string, miro::Handle<miro::Object>> registry;
  return registry;
}

void EntryPointBase::OnCreate() {
  createManagers();
  onAwake();
}

void EntryPointBase::createManagers() {
  miro::Runtime& rt = *miro::Runtime::Current();
  auto& registry = managers();
  for (const miro::TemplateRef& prefab : managerPrefabs) {
    if (!prefab) continue;
    miro::Handle<miro::Object>& entry = registry[prefab.Name()];
    if (miro::Object* alive = entry.Get(); alive && miro::Runtime::IsAlive(alive)) continue;
    // Making the object runs its components' creation at once, so each manager's set-up is done
    // before the next template is used.
    miro::Object* made = rt.Instantiate(*prefab.Get());
    // The entry is looked up again: creating the manager may have added entries.
    registry[prefab.Name()] = made ? made->GetHandle() : miro::Handle<miro::Object>();
  }
}
