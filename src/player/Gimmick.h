#pragma once

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "frame/GameDefine.h"
#include "platform/core/Component.h"
#include "platform/physics/Physics.h"
#include "player/RayLauncher.h"

class Player;

/// Base of every gimmick: a stage object that reacts to the character being above it or
/// leaving it, through the handlers its subclass registers by event.
class GimmickObject : public miro::Component {
 public:
  struct TakeOverData {
    float playerVelocityY = 0;
  };
  using Handler = std::function<void(GimmickObject&, const TakeOverData&)>;

  void Describe(miro::FieldReader& f) override;
  void ExecuteGimmick(GameDefine::GimmickExecuteType type, const TakeOverData& data);
  /// Disables the collider at once, then removes the gimmick.
  void Destroy();

 protected:
  virtual const std::map<GameDefine::GimmickExecuteType, Handler>& gimmickDic() const = 0;

 private:
  miro::Handle<miro::BoxCollider> collider;
};

/// A block that carries the character, vanishes once it is left, and vanishes at once under a
/// hard landing.
class FallDownBlock final : public GimmickObject {
 public:
  static constexpr float defaultLandingVelocity = -17.6f;
  static void PlayerHitAboveGimmick(GimmickObject& gimmick, const TakeOverData& data);
  static void PlayerOnExitGimmick(GimmickObject& gimmick, const TakeOverData& data);

 protected:
  const std::map<GameDefine::GimmickExecuteType, Handler>& gimmickDic() const override;
};

/// Turns an event into a call of the gimmick's handler, with the character's vertical velocity:
/// the one given (the velocity when a contact began), or else the character's velocity now.
class GimmickExecutor final {
 public:
  explicit GimmickExecutor(Player* player);
  void ExecuteGimmick(GameDefine::GimmickExecuteType type, GimmickObject* gimmick,
                      std::optional<float> velocityY = std::nullopt) const;
  void TryExecuteGimmick(GameDefine::GimmickExecuteType type, miro::Collider& collider,
                         std::optional<float> velocityY = std::nullopt) const;
  void TryExecuteGimmick(GameDefine::GimmickExecuteType type,
                         const miro::Collision& collision) const;

 private:
  miro::Handle<Player> player;
};

/// The form's trigger that looks down from the character for gimmicks.
class GimmickTrigger final : public miro::Component {
 public:
  void Describe(miro::FieldReader& f) override;
  void Initialize(Player* player);

 protected:
  void OnTriggerEnter(const miro::Collision& c) override;

 private:
  miro::Handle<miro::BoxCollider> detectionCollider;
  std::optional<GimmickExecutor> gimmickExecutor;
  RayLauncher rayLauncher;
  std::vector<miro::Handle<miro::Component>>
      landedOn;  // what a landing is on, kept from landing to landing
};
