#pragma once

#include <functional>
#include <string>

#include "frame/SingletonComponent.h"
#include "frame/UIScreenBase.h"
#include "platform/core/ComponentRegistry.h"

/// Shows one full UI screen at a time: loads it by name from "Screen/<name>", lets the old one
/// run its exit step, removes it, and boots and initialises the new one under a screen root
/// that survives scene loads.
class KaloUIScreenManager final : public MIROLib::SingletonComponent<KaloUIScreenManager> {
 public:
  using CreateCallback = std::function<void(UIScreenBase*)>;
  static constexpr std::string_view screenPath = "Screen/";

  /// The screen shown now; none once it has been destroyed.
  UIScreenBase* CurrentUiScreen() const {
    UIScreenBase* s = currentUiScreen.Get();
    return s && miro::Runtime::IsAlive(&s->GetObject()) ? s : nullptr;
  }

  miro::Routine ChangeScreen(std::string screenName, CreateCallback onCreateFinish);
  /// Runs ChangeScreen with the screen type's name and waits for it.
  miro::Routine ChangeScreenAsync(std::string screenName, CreateCallback onCreateFinish);
  template <class T>
  miro::Routine ChangeScreenAsync(CreateCallback onCreateFinish = nullptr) {
    return ChangeScreenAsync(std::string(miro::ComponentRegistry::Global().NameOf(typeid(T))),
                             std::move(onCreateFinish));
  }
  template <class T>
  void ChangeScreen() {
    StartRoutine(ChangeScreenAsync<T>(nullptr));
  }

  /// Exits and removes the current screen, then calls onFinish (at once when there is none).
  miro::Routine DestroyUIScreenAsync(std::function<void()> onFinish);
  void DestroyUIScreen(std::function<void()> onFinish);

  void Describe(miro::FieldReader& f) override;

 protected:
  void Initialize() override;

 private:
  miro::Routine exitCurrent();

  miro::Handle<miro::Object> screenRoot;
  miro::Handle<UIScreenBase> currentUiScreen;
};
