#pragma once

#include "platform/core/Component.h"
#include "platform/core/Fields.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"

namespace miro {
class Object;
}

/// Shows where the character is while it is above the view: once half of it is above the top
/// edge its marker object is put near the edge (under the HUD's top bar), over the character
/// (under its feet while they are still in view), and hidden again when the character comes back.
/// On the character's object, next to `Player`.
class PlayerTopMarker final : public miro::Component {
 public:
  void Describe(miro::FieldReader& f) override;
  bool Shown() const { return shown; }

 protected:
  void OnStart() override;
  void OnUpdate() override;

 private:
  miro::Handle<miro::Object> marker;
  float inset = 0.45f;  // how far below the top edge the marker's centre sits, world units (below
                        // the HUD's top bar)
  bool shown = false;
};

/// How a hit looks: a short flash over the whole screen and a shake of the camera that dies
/// away. Only the picture moves; the camera is put back where it was. On the character.
class PlayerHurtFeedback final : public miro::Component {
 public:
  void Describe(miro::FieldReader& f) override;
  /// Starts the flash and the shake.
  void Play();

 protected:
  void OnUpdate() override;
  void OnDrawScreen(miro::ScreenDrawer& drawer) override;

 private:
  miro::Color flashColor{1, 0.35f, 0.3f, 0.55f};
  float flashTime = 0.25f;
  float shakeTime = 0.35f;
  float shakeSize = 0.18f;  // world units at the start
  float age = -1;           // seconds since Play, or below 0 when idle
  miro::Vec2 shakeOffset;   // what the camera was moved by, taken back next frame
};

/// A short squash of a picture that fades out and then removes its object: a trampled slime
/// flattening, a landing's dust. Scales the object from (1, 1) to `squash` and fades its
/// sprite over `time` seconds of game time.
class SquashAway final : public miro::Component {
 public:
  void Describe(miro::FieldReader& f) override;

 protected:
  void OnUpdate() override;

 private:
  miro::Vec2 squash{1.5f, 0.25f};
  float time = 0.35f;
  float age = 0;
};
