/*
 * Fills a component registry with pairs of name and type. The engine's types go in first, then the
 * game's, in one flat function without branches, so the scene and the options have no say in what
 * is registered. The names are string literals held apart from the types: renaming a class does
 * not change the name it is registered under. A new component needs its header included here and
 * an Add line of its own.
 */
#include "frame/GameComponents.h"

#include "enemy/DefeatEffect.h"
#include "enemy/DestroyScoreObject.h"
#include "enemy/Hopper.h"
#include "enemy/Killer.h"
#include "enemy/Swooper.h"
#include "enemy/TramplingObject.h"
#include "enemy/Walker.h"
#include "frame/KaloSceneManager.h"
#include "frame/KaloUIScreenManager.h"
#include "frame/OutGameEntryPoint.h"
#include "frame/SimpleFadeManager.h"
#include "ingame/DemoAutopilot.h"
#include "ingame/GameOverCollider.h"
#include "ingame/KaloInGameManager.h"
#include "ingame/KaloParticleManager.h"
#include "ingame/MissionTracker.h"
#include "ingame/ScorePop.h"
#include "item/CraftButton.h"
#include "item/ItemManager.h"
#include "item/Items.h"
#include "item/ToyBlockUI.h"
#include "platform/core/ComponentRegistry.h"
#include "player/Gimmick.h"
#include "player/Player.h"
#include "player/PlayerAnimator.h"
#include "player/PlayerController.h"
#include "player/PlayerDeathBeat.h"
#include "player/PlayerFeedback.h"
#include "player/PlayerParts.h"
#include "player/Spring.h"
#include "screens/CreditUIScreen.h"
#include "screens/FirstRunHints.h"
#include "screens/HudPanelFade.h"
#include "screens/InGameUIScreen.h"
#include "screens/MissionBoard.h"
#include "screens/PauseMenu.h"
#include "screens/RankingBoard.h"
#include "screens/RankingRow.h"
#include "screens/ResultUIScreen.h"
#include "screens/RunnerColorPicker.h"
#include "screens/SafeAreaPadding.h"
#include "screens/SettingRow.h"
#include "screens/SlideAnimation.h"
#include "screens/SoundSettingPanel.h"
#include "screens/TitleUIScreen.h"
#include "stage/AreaBehaviour.h"
#include "stage/AreaManager.h"
#include "stage/AreaMover.h"
#include "stage/StageManager.h"
#include "stage/StageScrollBehaviour.h"
#include "system/SoundManager.h"

void RegisterGameComponents(miro::ComponentRegistry& registry) {
  miro::RegisterEngineComponents(registry);
  // The scenes' concrete entry points are listed, not EntryPointBase: its onAwake is pure virtual,
  // so no object of that type can be made.
  registry.Add<OutGameEntryPoint>("OutGameEntryPoint");
  registry.Add<InGameEntryPoint>("InGameEntryPoint");
  registry.Add<KaloSceneManager>("KaloSceneManager");
  registry.Add<SimpleFadeManager>("SimpleFadeManager");
  registry.Add<KaloUIScreenManager>("KaloUIScreenManager");
  // KillerTrigger asks for the instance of this type to play its warning, and goes on silently
  // when there is none.
  registry.Add<SoundManager>("SoundManager");
  registry.Add<SoundSettingPanel>("SoundSettingPanel");
  registry.Add<SettingRow>("SettingRow");
  registry.Add<SoundSettingButton>("SoundSettingButton");
  registry.Add<HudPanelFade>("HudPanelFade");
  registry.Add<FirstRunHints>("FirstRunHints");
  registry.Add<MissionTracker>("MissionTracker");
  registry.Add<MissionBoard>("MissionBoard");
  registry.Add<RunnerColorPicker>("RunnerColorPicker");
  registry.Add<HintTrigger>("HintTrigger");
  // Swooper reaches the character through this manager, then its controller and player. When any
  // link is missing it gets no distance, does not start a swoop and only bobs. KillerTrigger also
  // hangs its warning signs under this manager's object root.
  registry.Add<KaloInGameManager>("KaloInGameManager");
  registry.Add<StageManager>("StageManager");
  registry.Add<AreaManager>("AreaManager");
  registry.Add<AreaBehaviour>("AreaBehaviour");
  registry.Add<AreaEditBehaviour>("AreaEditBehaviour");
  registry.Add<StageScrollBehaviour>("StageScrollBehaviour");
  registry.Add<StageScrollLayer>("StageScrollLayer");
  registry.Add<PlayerTopMarker>("PlayerTopMarker");
  registry.Add<PlayerHurtFeedback>("PlayerHurtFeedback");
  registry.Add<PlayerDeathBeat>("PlayerDeathBeat");
  // Holds only a template; what it makes is placed under the root of KaloParticleManager,
  // registered below.
  registry.Add<DefeatEffect>("DefeatEffect");
  registry.Add<SquashAway>("SquashAway");
  registry.Add<ScorePop>("ScorePop");
  registry.Add<KaloParticleManager>("KaloParticleManager");
  registry.Add<CrushingGameOverCollider>("CrushingGameOverCollider");
  registry.Add<UnderFloorGameOverCollider>("UnderFloorGameOverCollider");
  registry.Add<ObstacleObject>("ObstacleObject");
  registry.Add<ItemManager>("ItemManager");
  registry.Add<DemoAutopilot>("DemoAutopilot");
  registry.Add<ItemStar>("ItemStar");
  registry.Add<ItemToyBlock>("ItemToyBlock");
  registry.Add<ItemRecipe>("ItemRecipe");
  // Killer takes its draw manager from this type's instance at launch, and leaves its animation
  // root as it was when there is none.
  registry.Add<SpriteAnimationManager>("SpriteAnimationManager");
  registry.Add<SpriteAnimationInitializer>("SpriteAnimationInitializer");
  registry.Add<Player>("Player");
  registry.Add<PlayerAnimator>("PlayerAnimator");
  registry.Add<PlayerCreator>("PlayerCreator");
  registry.Add<PlayerViewDataContainer>("PlayerViewDataContainer");
  registry.Add<PlayerController>("PlayerController");
  // Killer adds this marker to its own object at creation, so a killer's template need not list
  // it. It has no fields or behaviour: its presence is the whole message.
  registry.Add<TramplingObject>("TramplingObject");
  // Plain data: it does nothing by itself, and the score and the flag are there for other code to
  // read.
  registry.Add<DestroyScoreObject>("DestroyScoreObject");
  registry.Add<FallDownBlock>("FallDownBlock");
  registry.Add<GimmickTrigger>("GimmickTrigger");
  // These three work as a chain: the trigger starts the killer, then makes the sign from its
  // template. The sign's own component is what removes it again, so a sign template without it
  // would stay.
  registry.Add<Killer>("Killer");
  registry.Add<KillerTrigger>("KillerTrigger");
  registry.Add<KillerWarningObject>("KillerWarningObject");
  // Hopper, Swooper and Walker share the base AreaMover, which has no entry here. Hopper's offset
  // follows from its clock alone, Swooper also remembers when its swoop began, and Walker stays
  // put until it has found both ends of its ground.
  registry.Add<Hopper>("Hopper");
  registry.Add<Swooper>("Swooper");
  registry.Add<Walker>("Walker");
  registry.Add<PathMover>("PathMover");
  registry.Add<Spring>("Spring");
  registry.Add<TitleUIScreen>("TitleUIScreen");
  registry.Add<ResultUIScreen>("ResultUIScreen");
  registry.Add<CreditUIScreen>("CreditUIScreen");
  registry.Add<RankingBoard>("RankingBoard");
  registry.Add<RankingRow>("RankingRow");
  registry.Add<InGameUIScreen>("InGameUIScreen");
  registry.Add<ToyBlockUI>("ToyBlockUI");
  registry.Add<ToyBlockUIController>("ToyBlockUIController");
  registry.Add<CraftButton>("CraftButton");
  registry.Add<SlideAnimation>("SlideAnimation");
  registry.Add<SafeAreaPadding>("SafeAreaPadding");
  registry.Add<PauseMenu>("PauseMenu");
}
