#include "frame/KaloSceneManager.h"

#include "frame/GameDefine.h"
#include "frame/KaloUIScreenManager.h"

void KaloSceneManager::TransitionInGame() {
  transition(std::string(GameDefine::InGameSceneName));
}
void KaloSceneManager::TransitionOutGame() {
  transition(std::string(GameDefine::OutGameSceneName));
}
void KaloSceneManager::TransitionInGameDemo() {
  transition(std::string(GameDefine::InGameDemoSceneName));
}

void KaloSceneManager::transition(std::string sceneName) {
  auto load = [sceneName] { miro::Runtime::Current()->LoadScene(sceneName); };
  KaloUIScreenManager* screens = KaloUIScreenManager::GetInstance();
  if (!screens) {
    load();  // no screen to exit; the lookup has logged why
    return;
  }
  // Owned by the persistent screen manager, so the routine outlives the scene it unloads.
  screens->StartRoutine(screens->DestroyUIScreenAsync(load));
}
