#include "frame/GameComponents.h"

#include "frame/KaloSceneManager.h"
#include "frame/KaloUIScreenManager.h"
#include "frame/OutGameEntryPoint.h"
#include "frame/SimpleFadeManager.h"
#include "ingame/KaloInGameManager.h"
#include "platform/ComponentRegistry.h"
#include "stage/AreaBehaviour.h"
#include "stage/AreaManager.h"
#include "stage/StageManager.h"
#include "stage/StageScrollBehaviour.h"

void RegisterGameComponents(miro::ComponentRegistry& registry) {
  miro::RegisterEngineComponents(registry);
  registry.Add<OutGameEntryPoint>("OutGameEntryPoint");
  registry.Add<InGameEntryPoint>("InGameEntryPoint");
  registry.Add<KaloSceneManager>("KaloSceneManager");
  registry.Add<SimpleFadeManager>("SimpleFadeManager");
  registry.Add<KaloUIScreenManager>("KaloUIScreenManager");
  registry.Add<KaloInGameManager>("KaloInGameManager");
  registry.Add<StageManager>("StageManager");
  registry.Add<AreaManager>("AreaManager");
  registry.Add<AreaBehaviour>("AreaBehaviour");
  registry.Add<AreaEditBehaviour>("AreaEditBehaviour");
  registry.Add<StageScrollBehaviour>("StageScrollBehaviour");
}
