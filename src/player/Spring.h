#pragma once

#include "platform/core/Component.h"
#include "platform/core/Fields.h"
#include "platform/render/Animation.h"

/// A spring pad: the character that comes down on it (or runs onto it) is thrown up with a
/// push of `pushPower` and keeps `jumpsAfter` jumps for the way down. The push comes at the
/// physics step after the landing, once the landing's own rules have run. It plays "Boing"
/// when it throws and "Idle" otherwise.
class Spring final : public miro::Component {
 public:
  float pushPower = 950;
  int jumpsAfter = 1;

  void Describe(miro::FieldReader& f) override;

 protected:
  void OnStart() override;
  void OnCollisionEnter(const miro::Collision& c) override;
  void OnFixedUpdate() override;

 private:
  miro::Handle<miro::AnimationRoot> root;
  bool pushNext = false;
};
