#pragma once

#include <optional>
#include <string_view>

#include "platform/core/Component.h"
#include "platform/core/Fields.h"
#include "player/CharacterViewData.h"
#include "player/Gimmick.h"
#include "player/PlayerParts.h"
#include "player/RayLauncher.h"

class Player;

/// The character's rules during a run: the jump counter and the tap rule, the pull-back to the
/// start line, a form's parameters, the craft, and what the character touches (landing,
/// trampling, damage, pickups).
class PlayerController final : public miro::Component {
 public:
  using AnimationType = CharacterViewData::AnimationType;

  bool IsEnemyKill = false;

  void Describe(miro::FieldReader& f) override;

  void Initialize(Player* player);
  void InitMoveStart();
  /// Whether the run's movement has started (the start's fade and slide-in are over).
  bool MoveStarted() const { return moveStart; }
  /// The new form's view data, or nullptr when no craft was made.
  const CharacterViewData* Craft();
  void PlayAnimation(AnimationType type);
  int CraftNum() const { return craftNum; }
  /// Jumps made in the run by taps, and of them those made in the air; landings on enemies.
  int JumpsMade() const { return jumpsMade; }
  int AirJumpsMade() const { return airJumpsMade; }
  int TramplesMade() const { return tramplesMade; }
  float RemainedJumpCount() const { return remainedJumpCount; }
  int NormalJumpNum() const { return normalJumpNum; }
  /// The push of a tap jump in the current form.
  float JumpPower() const { return jumpPower * jumpPowerMagnification; }
  float GravityScale() const { return gravityScale; }
  /// The basic form, which a run starts in and goes back to after a craft.
  const CharacterViewData* DefaultViewData() const { return defaultViewData.Get(); }
  /// The push of the bounce off a trampled enemy.
  float BouncePower() const { return bouncePower; }
  Player* GetPlayer() const;

  /// Throws the character up with a push of `power` (a spring), the rising pose played, with
  /// `jumpsLeft` jumps for the way down. False when there is no live character.
  bool LaunchUp(float power, int jumpsLeft);

  /// Destroys an enemy with its sound and score. Used by obstacles too.
  static void KillEnemy(miro::Object& enemy);

 protected:
  void OnUpdate() override;
  void OnFixedUpdate() override;

 private:
  void UpdateParam(const CraftParamData* paramData);
  void ReturnToInitPosLittleByLittle();
  /// Gives the jumps back, landed on the object named `on` (for the event log).
  void ResetJumpCount(bool isAnimation, std::string_view on = {});
  miro::Routine CraftRoutine(const CharacterViewData* viewData);
  /// The cue that a crafted form is about to end, `after` seconds from now.
  miro::Routine CraftEndingCue(float after);

  void PlayerOnCollisionEnterCallback(const miro::Collision& collision);
  void PlayerOnTriggerEnterCallback(miro::Collider& collider);
  void PlayerOnCollisionExitCallback(const miro::Collision& collision);
  bool OnCollisionEnterUnderObject(const miro::Collision& collision);
  bool TryTrampling(const RayLauncher::Hits& colliders);
  void OnCollisionEnterDamageCheck(miro::Object& other);
  /// After the step's contacts: the side hits of the step count unless a trample voided them.
  void checkSideHits();
  void OnCollisionEnterItem(miro::Collider& collider);

  miro::DataRef<CharacterViewData> defaultViewData;
  float jumpPower = 900;
  float bouncePower = 675;
  float gravityScale = 3;
  int normalJumpNum = 0;
  float jumpPowerMagnification = 1;
  miro::Handle<PlayerViewDataContainer> viewDataContainer;
  int craftBonusScore = 150;
  float landSoundSpeed = 4;     // a landing this fast (units a second) or faster is heard
  float craftEndingCue = 1.2f;  // seconds before a crafted form ends that its cue sounds
  miro::Handle<Player> player;
  std::optional<GimmickExecutor> gimmickExecutor;
  float remainedJumpCount = 0;
  float playerInitXPos = 0;
  RayLauncher rayLauncher;
  bool oneFrameActionFlag = false;
  std::vector<miro::Handle<miro::Object>> sideHits;  // contacts of this step that were no trample
  bool watchingSteps = false;
  int craftNum = 0;
  int jumpsMade = 0;
  int airJumpsMade = 0;
  int tramplesMade = 0;
  miro::RoutineHandle craftRoutine;           // the form's time of the last craft
  miro::RoutineHandle craftEndingCueRoutine;  // and its cue that the form is about to end
  bool moveStart = false;
};
