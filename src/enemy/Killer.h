#pragma once

#include "platform/core/Component.h"
#include "platform/core/Fields.h"
#include "platform/physics/Physics.h"
#include "platform/render/Animation.h"

/// A flying hazard placed in an area: it rides with the stage until the killer trigger gives it
/// one push towards the character. It hurts on contact and can be trampled.
class Killer final : public miro::Component {
 public:
  float movePower = 1;

  void Describe(miro::FieldReader& f) override;
  void MoveStart();
  bool Started() const { return started; }

 protected:
  void OnCreate() override;

 private:
  miro::Handle<miro::RigidBody> rigidBody;
  miro::Handle<miro::AnimationRoot> root;
  bool started = false;
};

/// An invisible trigger a little beyond the screen's right edge that starts the killers that
/// reach it and shows a warning sign at their height.
class KillerTrigger final : public miro::Component {
 public:
  float screenXDistance = 2;

  void Describe(miro::FieldReader& f) override;
  void Initialize();

 protected:
  void OnTriggerEnter(const miro::Collision& c) override;

 private:
  void KillerMoveStart(Killer& killer);
  void CreateWarningObject(float posY);

  miro::TemplateRef warningObjectPrefab;
};

/// The warning sign: it removes itself after `waitTime` seconds of game time.
class KillerWarningObject final : public miro::Component {
 public:
  float waitTime = 2;
  void Describe(miro::FieldReader& f) override {
    f.Field("waitTime", waitTime, 0, miro::bounds::kSeconds);
  }

 protected:
  void OnCreate() override;

 private:
  miro::Routine WaitKill(float seconds);
};
