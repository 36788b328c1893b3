/*
 * Swaps full UI screens in routines: a change finds the template, waits for the current screen's
 * exit, then makes, announces and boots the next one under the screen root. Plain removal takes
 * the same exit path and then runs a callback. The current screen is read through CurrentUiScreen,
 * so a destroyed one counts as none.
 */
#include "frame/KaloUIScreenManager.h"

#include "frame/GameEvents.h"
#include "platform/core/Fields.h"
#include "platform/runtime/Runtime.h"

using miro::Routine;
using miro::Runtime;

namespace {

/// Whether the template's top object carries a screen component.
bool CarriesScreen(const miro::Template& t) {
  auto carries = [](auto& self, const miro::ObjectDef& def) -> bool {
    for (const miro::ComponentDef& c : def.components) {
      // The definition gives only a type name, so a throwaway component is created to test its C++
      // base class.
      auto probe = miro::ComponentRegistry::Global().Create(c.type);
      if (dynamic_cast<UIScreenBase*>(probe.get())) return true;
    }
    // With no match of its own, a top object made from a nested template is judged by that
    // template's root.
    return def.nested && self(self, def.nested->root);
  };
  return carries(carries, t.root);
}

}  // namespace

void KaloUIScreenManager::Describe(miro::FieldReader& f) {
  f.Field("screenRoot", screenRoot);
}

void KaloUIScreenManager::Initialize() {
  Runtime& rt = *Runtime::Current();
  if (!screenRoot) screenRoot = rt.CreateObject("screenRoot").GetHandle();
  rt.DontDestroyOnLoad(*screenRoot.Get());
}

Routine KaloUIScreenManager::exitCurrent() {
  if (UIScreenBase* screen = CurrentUiScreen()) {
    miro::RoutineHandle exit = StartRoutine(screen->OnExit());
    co_await exit;
    // Looked up again because the screen may have been destroyed while its exit ran.
    if (UIScreenBase* still = CurrentUiScreen()) Runtime::Current()->Destroy(still->GetObject());
  }
}

Routine KaloUIScreenManager::ChangeScreen(std::string screenName, CreateCallback onCreateFinish) {
  Runtime& rt = *Runtime::Current();
  auto screenTemplate = rt.Templates().Find(std::string(screenPath) + screenName);
  // Checked before the exit, so an unknown name leaves the current screen in place.
  if (!screenTemplate || !CarriesScreen(*screenTemplate)) {
    miro::Log::Error(screenName + ":は存在しないのでシーンを切り替えできませんでした。");
    co_return;
  }
  co_await exitCurrent();

  // The old screen is removed at the end of this frame; the new one is made now.
  miro::Object* parent = screenRoot.Get();
  if (!parent) {
    parent = &rt.CreateObject("screenRoot");
    rt.DontDestroyOnLoad(*parent);
    screenRoot = parent->GetHandle();
  }
  miro::Object* made = rt.Instantiate(*screenTemplate, parent);
  UIScreenBase* screen = made ? made->GetComponent<UIScreenBase>() : nullptr;
  // Stored before the callback and boot run, so code called from them already finds the new screen
  // as current.
  currentUiScreen = miro::Handle<UIScreenBase>(screen);
  if (!screen) co_return;
  GameEvents::EmitScreen(screenName);
  if (onCreateFinish) onCreateFinish(screen);
  StartRoutine(screen->OnBoot());  // not awaited: its first stretch runs now
  screen->OnInitialize();
}

Routine KaloUIScreenManager::ChangeScreenAsync(std::string screenName,
                                               CreateCallback onCreateFinish) {
  co_await ChangeScreen(std::move(screenName), std::move(onCreateFinish));
}

Routine KaloUIScreenManager::DestroyUIScreenAsync(std::function<void()> onFinish) {
  co_await exitCurrent();
  if (onFinish) onFinish();
}

void KaloUIScreenManager::DestroyUIScreen(std::function<void()> onFinish) {
  StartRoutine(DestroyUIScreenAsync(std::move(onFinish)));
}
