#include "ingame/KaloInGameManager.h"

#include <cmath>
#include <memory>

#include "enemy/Killer.h"
#include "frame/GameEvents.h"
#include "frame/KaloSceneManager.h"
#include "frame/KaloUIScreenManager.h"
#include "frame/SimpleFadeManager.h"
#include "ingame/GameOverCollider.h"
#include "ingame/MissionTracker.h"
#include "ingame/ScoreManager.h"
#include "item/ItemManager.h"
#include "platform/core/Log.h"
#include "platform/runtime/Runtime.h"
#include "player/CharacterViewData.h"
#include "player/Player.h"
#include "player/PlayerController.h"
#include "player/PlayerParts.h"
#include "screens/InGameUIScreen.h"
#include "screens/PauseMenu.h"
#include "stage/StageManager.h"
#include "system/SoundManager.h"

using miro::Log;
using miro::Routine;
using miro::Runtime;

// The run's pieces that are still being built are skipped here and say so in the log; each is
// connected where its step stands when it lands.

KaloInGameManager::KaloInGameManager() = default;
KaloInGameManager::~KaloInGameManager() = default;

StageManager* KaloInGameManager::Stage() const {
  return stageManager.Get();
}

void KaloInGameManager::Describe(miro::FieldReader& f) {
  f.Field("stageManager", stageManager);
  f.Field("playerCreator", playerCreator);
  f.Field("playerController", playerController);
  f.Field("killerTriggerPrefab", killerTriggerPrefab);
  f.Field("underGameOverColliderPrefabs", underGameOverColliderPrefabs);
  f.Field("crushingGameOverColliderPrefabs", crushingGameOverColliderPrefabs);
  f.Field("timeScaleAddValue", timeScaleAddValue, 0, kMaxTimeScale);
  f.Field("timeScaleMaxValue", timeScaleMaxValue, 1, kMaxTimeScale);
}

void KaloInGameManager::Initialize() {
  Runtime& rt = *Runtime::Current();
  // 1. Sound: the title music stops and the run music starts.
  if (SoundManager* sound = SoundManager::GetInstance()) {
    sound->Stop(AudioKey::BGM_Title);
    sound->Play(AudioKey::BGM_InGame);
  }
  Log::Info("ラン準備 1: BGM を切り替えました");

  // 2. The run's root object.
  inGameObjectRoot = rt.CreateObject("inGameObjectRoot").GetHandle();
  Log::Info("ラン準備 2: inGameObjectRoot を作成しました");

  // 3. The stage: the streamer places the start area at once; both parts start stopped. What the
  // title handed in says whether this is a first run, on its own gentle areas, with hints.
  const auto handed = SceneTakeOverData::GetInstance().PopInGameToTakeOverData();
  firstRun = handed && handed->firstRun;
  // A run the title started counts towards the missions (a replay of one played back does not).
  if (MissionTracker* missions = GetObject().GetComponent<MissionTracker>();
      missions && handed && !handed->playedBack)
    missions->Begin();
  if (StageManager* stage = stageManager.Get()) {
    stage->Initalize(firstRun);
    Log::Info("ラン準備 3: ステージを初期化しました");
  } else {
    Log::Error("「StageManager」がアタッチされていません");
  }

  // 4. Score record, 5. killer trigger, 6. game-over colliders, 7. the character.
  score = std::make_unique<ScoreManager>();
  Log::Info("ラン準備 4: ScoreManager を作成しました");
  if (killerTriggerPrefab) {
    miro::Object* made = rt.Instantiate(*killerTriggerPrefab.Get(), inGameObjectRoot.Get());
    if (KillerTrigger* trigger = made ? made->GetComponent<KillerTrigger>() : nullptr)
      trigger->Initialize();
    Log::Info("ラン準備 5: KillerTrigger を作成しました");
  } else {
    Log::Error("「killerTriggerPrefab」がアタッチされていません");
  }
  instantiateGameOverColliders();
  CreatePlayer();

  // 8. The in-game HUD; its craft button gets the player controller.
  if (KaloUIScreenManager* screens = KaloUIScreenManager::GetInstance()) {
    const miro::Handle<PlayerController> controller = playerController;
    const bool hints = firstRun;
    const bool replay = handed && handed->playedBack;
    StartRoutine(screens->ChangeScreenAsync<InGameUIScreen>(
        [controller, hints, replay](UIScreenBase* screen) {
          if (auto* hud = dynamic_cast<InGameUIScreen*>(screen)) {
            hud->SetPlayerController(controller.Get());
            hud->SetHintsOn(hints, !replay);
            hud->SetReplayMark(replay);
          }
        }));
  }
  Log::Info("ラン準備 8: InGameUIScreen を要求しました");

  // 9. The start sequence.
  StartRoutine(startAnimation());
  Log::Info("ラン準備 9: 開始演出を開始しました");

  // 10. Past the authored stages every new stage speeds the game up a step.
  if (StageManager* stage = stageManager.Get()) {
    stage->timeSacleAddCallback.push_back([self = miro::Handle<KaloInGameManager>(this)] {
      if (KaloInGameManager* run = self.Get()) run->TimeScaleAdd();
    });
  }
}

void KaloInGameManager::instantiateGameOverColliders() {
  miro::Runtime& rt = *Runtime::Current();
  auto make = [&](const miro::TemplateRef& prefab, const char* field) {
    if (!prefab) {
      Log::Error(std::string("「") + field + "」がアタッチされていません");
      return miro::Handle<GameOverCollider>();
    }
    miro::Object* made = rt.Instantiate(*prefab.Get(), inGameObjectRoot.Get());
    GameOverCollider* zone = made ? made->GetComponent<GameOverCollider>() : nullptr;
    if (zone) zone->Initialize();
    return miro::Handle<GameOverCollider>(zone);
  };
  underGameOverCollider = make(underGameOverColliderPrefabs, "underGameOverColliderPrefabs");
  crushingGameOverCollider =
      make(crushingGameOverColliderPrefabs, "crushingGameOverColliderPrefabs");
  Log::Info("ラン準備 6: GameOverCollider を作成しました");
}

void KaloInGameManager::CreatePlayer() {
  PlayerCreator* creator = playerCreator.Get();
  PlayerController* controller = playerController.Get();
  if (!creator || !controller) {
    Log::Error("「PlayerCreator」か「PlayerController」がアタッチされていません");
    return;
  }
  Player* player = creator->CreatePlayer(inGameObjectRoot.Get());
  // The controller applies the basic form's parameters, which already use the stage.
  controller->Initialize(player);
  Log::Info("ラン準備 7: プレイヤーを作成しました");
}

PlayerController* KaloInGameManager::Controller() const {
  return playerController.Get();
}

void KaloInGameManager::SetStageSpeed(float speed, float backStageSpeed) {
  if (StageManager* stage = stageManager.Get()) stage->SetSpeed(speed, backStageSpeed);
}

void KaloInGameManager::PlayerEnemyKillMode(bool enable) {
  if (PlayerController* controller = playerController.Get()) controller->IsEnemyKill = enable;
}

void KaloInGameManager::ChangeOffsetCrushCollider(const CharacterViewData* old,
                                                  const CharacterViewData* current) {
  GameOverCollider* zone = crushingGameOverCollider.Get();
  if (!zone || !current) return;
  // As authored: the old offset counts by its size, the new one with its sign.
  const float a = old ? old->viewOffset.x : 0;
  const float b = current->viewOffset.x;
  const miro::Vec3 p = zone->GetObject().Position();
  zone->GetObject().SetPosition({p.x + std::abs(a) + b, p.y, p.z});
}

Routine KaloInGameManager::startAnimation() {
  // 1. The cover left by the title's fade goes away.
  if (SimpleFadeManager* fade = SimpleFadeManager::GetInstance()) co_await fade->FadeOut(0.2f);
  // 2.
  co_await miro::Wait(0.2);
  // 3. The HUD's slide-in. With no HUD the run starts without it.
  KaloUIScreenManager* screens = KaloUIScreenManager::GetInstance();
  UIScreenBase* hud = screens ? screens->CurrentUiScreen() : nullptr;
  if (auto* inGame = dynamic_cast<InGameUIScreen*>(hud)) {
    co_await inGame->StartStartAnimation();
  } else {
    Log::Warning("InGameUIScreen がないため、HUD の開始演出を省略します");
  }
  // 4.
  co_await miro::Wait(0.2);
  // 5.-6. The character is free to move with a full jump count, and runs.
  if (PlayerController* controller = playerController.Get()) {
    controller->InitMoveStart();
    controller->PlayAnimation(CharacterViewData::AnimationType::Run);
  }
  // 7. The stage starts moving, at the start speeds whatever the form says.
  if (StageManager* stage = stageManager.Get()) {
    stage->SetSpeed(10, 100);
    stage->Move();
  }
  Log::Info("開始演出: 走行開始");
}

void KaloInGameManager::TimeScaleAdd() {
  float value = miro::Time::TimeScale() + timeScaleAddValue;
  // Steps of 0.05 do not sum exactly in float (1.05 + 3 x 0.05 is 1.1999998): a value within a
  // small fraction of a step of the ceiling is the ceiling.
  if (value > timeScaleMaxValue - std::abs(timeScaleAddValue) * 1e-3f) value = timeScaleMaxValue;
  miro::Time::SetTimeScale(value);
}

ResultToTakeOverData KaloInGameManager::GetResultData() const {
  ResultToTakeOverData r;
  if (const StageManager* stage = stageManager.Get()) r.finishStageNum = stage->GetNoStage();
  if (const PlayerController* controller = playerController.Get())
    r.craftNum = controller->CraftNum();
  if (score) {
    r.finishScore = score->Score();
    r.enemyKillNum = score->EnemyKillCount();
  }
  if (const ItemManager* items = ItemManager::GetInstance()) {
    r.getScoreNum = items->GetScoreItemNum();
    r.getTyoBlockNum = items->GetAllToyBlock();
  }
  return r;
}

void KaloInGameManager::UpdateStageNum(int num) {
  KaloUIScreenManager* screens = KaloUIScreenManager::GetInstance();
  if (auto* hud = dynamic_cast<InGameUIScreen*>(screens ? screens->CurrentUiScreen() : nullptr)) {
    hud->UpdateStageNumText(num);
  }
}

void KaloInGameManager::GameOver() {
  // Both zones in one step, or a zone during the death wait: the run has ended already.
  if (gameOver) return;
  gameOver = true;
  // A pause asked for earlier in this frame (its hooks run before the step that lost the run).
  for (PauseMenu* menu : Runtime::Current()->FindComponents<PauseMenu>()) menu->RunEnded();
  miro::Time::SetTimeScale(1.0f);
  if (MissionTracker* missions = GetObject().GetComponent<MissionTracker>()) missions->End();
  auto record = std::make_shared<ResultToTakeOverData>(GetResultData());
  SceneTakeOverData::GetInstance().SetResultToTakeOverData(record);
  GameEvents::EmitGameOver(*record);
  if (KaloSceneManager* scenes = KaloSceneManager::GetInstance()) scenes->TransitionOutGame();
}
