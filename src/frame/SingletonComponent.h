#pragma once

#include <fmt/format.h>

#include <string>

#include "platform/core/Component.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/runtime/Runtime.h"

namespace MIROLib {

/// Base of every manager: one live instance per type, reached with GetInstance(). Unless the
/// manager says otherwise (DontDestroyEnable), its object survives scene loads.
template <class T>
class SingletonComponent : public miro::Component {
 public:
  /// The one live instance of T, or nullptr (and an error logged) when there are none or many.
  static T* GetInstance();

 protected:
  virtual bool DontDestroyEnable() const { return true; }
  /// The manager's own set-up, run once when the component is created.
  virtual void Initialize() = 0;

  /// The creation sequence; managers put their set-up in Initialize.
  void OnCreate() final;

 private:
  static inline miro::Handle<T> Instance;
};

inline constexpr std::string_view kSingletonBaseName = "SingletonComponent";

template <class T>
T* SingletonComponent<T>::GetInstance() {
  if (T* held = Instance.Get(); held && miro::Runtime::IsAlive(&held->GetObject())) return held;
  miro::Runtime* rt = miro::Runtime::Current();
  const auto found = rt ? rt->FindComponents<T>() : std::vector<T*>{};
  if (found.size() > 1) {
    std::string_view name = miro::ComponentRegistry::Global().NameOf(typeid(T));
    miro::Log::Error(
        fmt::format("{0} "
                    "がゲーム内に複数存在します。\r\n{1}"
                    "をアタッチしたObjectはゲーム内に1つになるようにしてください。",
                    name, kSingletonBaseName));
    return nullptr;
  }
  if (found.size() == 1) return found.front();  // not stored: only creation stores Instance
  miro::Log::Error(std::string(kSingletonBaseName) +
                   "を使用する場合は予めObjectをシーン内に配置してください。");
  return nullptr;
}

template <class T>
void SingletonComponent<T>::OnCreate() {
  Instance = miro::Handle<T>(GetInstance());
  // Runs whatever the lookup gave, also when another, older instance is held.
  Initialize();
  if (T* held = Instance.Get(); held && DontDestroyEnable()) {
    miro::Runtime::Current()->DontDestroyOnLoad(held->GetObject());
  }
}

}  // namespace MIROLib
