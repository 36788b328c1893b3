#pragma once

#include <string_view>

#include "platform/core/Component.h"
#include "platform/core/Fields.h"
#include "platform/core/Handle.h"

/// How a run ended, as the death event names it.
enum class DeathCause { Damage, Fall, Crush };
std::string_view DeathCauseName(DeathCause cause);

/// The short beat between the end of a run and its result, so that a death reads: after a fall
/// or a crush the character pops back in at the edge of the view it left (the bottom, or the
/// left), in its hurt pose, with a puff and a sound, and drops out of the view again; then the
/// view fades to the cover colour and the run ends. A hit's death animation ends with the same
/// fade. On the character's object, next to `Player`.
class PlayerDeathBeat final : public miro::Component {
 public:
  void Describe(miro::FieldReader& f) override;

  /// The beat of a fall or a crush; the caller has marked the character dead. Ends in the
  /// in-game manager's GameOver.
  miro::Routine EdgeBeat(DeathCause cause);
  /// The view fades to the cover colour (the result screen fades it away again).
  miro::Routine FadeOut();
  /// Seconds the fade takes.
  float FadeTime() const { return fadeTime; }

 private:
  /// Moves the character's object from one point to another over the time, eased.
  miro::Routine glide(miro::Vec3 from, miro::Vec3 to, float seconds, bool easeIn);

  miro::TemplateRef puff;      // shown where the character comes back in
  float fallPopHeight = 3.4f;  // how far its top comes up past the bottom edge (over the HUD's
                               // counters), world units
  float crushPopWidth = 1.5f;  // how far its right side comes in past the left edge
  float popTime = 0.2f;        // seconds to come out
  float holdTime = 0.35f;      // seconds it stays in its hurt pose
  float dropTime = 0.35f;      // seconds to drop out of the view from a fall's height
  float fadeTime = 0.3f;       // seconds the view takes to fade before the result
};
