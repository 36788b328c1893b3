#pragma once

#include <array>

#include "platform/core/Component.h"
#include "platform/core/Fields.h"
#include "platform/physics/Physics.h"
#include "player/PlayerDeathBeat.h"

/// A trigger zone that ends the run the first time anything (the layer settings let only the
/// character through) enters it: the character's death beat plays and then the run ends.
class GameOverCollider : public miro::Component {
 public:
  void Describe(miro::FieldReader& f) override;
  virtual void Initialize() {}
  bool IsDone() const { return isDone; }

 protected:
  void OnCreate() override;
  void OnTriggerEnter(const miro::Collision& c) override;
  virtual void OnTriggerEnter2DCallback(miro::Collider& other) = 0;
  /// What entering this zone means for the character.
  virtual DeathCause Cause() const = 0;
  miro::BoxCollider* Zone() const { return zoneCollider.Get(); }

 private:
  miro::Handle<miro::BoxCollider> zoneCollider;
  bool isDone = false;
};

/// The zone just beyond the view's left edge: the character was pushed off the screen. The edge
/// is the one of the screen held sideways (a screen held upright pauses the run), and the zone
/// follows it when the screen changes its size.
class CrushingGameOverCollider final : public GameOverCollider {
 public:
  void Initialize() override;

 protected:
  void OnFixedUpdate() override;
  void OnTriggerEnter2DCallback(miro::Collider& other) override;
  DeathCause Cause() const override { return DeathCause::Crush; }

 private:
  /// The view's left edge, in world units, on the screen held sideways.
  static float LeftEdge();

  miro::Vec2 placedFor;  // the screen size the zone is placed for
  float placedEdge = 0;
};

/// The zone below the floor: the character fell.
class UnderFloorGameOverCollider final : public GameOverCollider {
 protected:
  void OnTriggerEnter2DCallback(miro::Collider&) override {}
  DeathCause Cause() const override { return DeathCause::Fall; }
};

class ObstacleObject;

/// The 20 most recently made obstacles, switched together between solid and trigger.
/// One per process, made on first use; it carries over from run to run.
class ObstacleController final {
 public:
  static constexpr int cacheNum = 20;
  static ObstacleController& Instance();
  void AddObstacle(ObstacleObject& obj);
  void SetTrigger(bool isTrigger);
  bool IsTrigger() const { return isTrigger; }

 private:
  ObstacleController() = default;
  int currentNum = 0;
  std::array<miro::Handle<ObstacleObject>, cacheNum> array;
  bool isTrigger = false;
};

/// A solid object that hurts the character; while the character destroys enemies it is a
/// trigger the character passes through and destroys.
class ObstacleObject final : public miro::Component {
 public:
  void SetColliderTrigger(bool value);
  bool IsTrigger() const { return isTrigger; }

 protected:
  void OnCreate() override;
  void OnTriggerEnter(const miro::Collision& c) override;

 private:
  miro::Handle<miro::Collider> collider;
  bool isTrigger = false;
};
