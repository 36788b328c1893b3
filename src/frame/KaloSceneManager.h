#pragma once

#include <string>

#include "frame/SingletonComponent.h"

/// Changes scenes by name: first the screen manager exits and removes the current screen, then
/// the scene loads. It does no fading itself.
class KaloSceneManager final : public MIROLib::SingletonComponent<KaloSceneManager> {
 public:
  void TransitionInGame();
  void TransitionOutGame();
  void TransitionInGameDemo();

 protected:
  void Initialize() override {}

 private:
  void transition(std::string sceneName);
};
