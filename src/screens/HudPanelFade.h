#pragma once

#include "platform/core/Component.h"
#include "platform/core/Fields.h"
#include "screens/GroupAlpha.h"

/// A HUD panel that fades while the character is behind it (at the top of a high jump, say), so
/// that the character is never hidden under the HUD, and comes back once it has gone. On the
/// panel's object: every picture and label under it fades together.
class HudPanelFade final : public miro::Component {
 public:
  void Describe(miro::FieldReader& f) override;
  /// How opaque the panel is now (1 when nothing is behind it).
  float Alpha() const { return alpha; }

 protected:
  void OnStart() override;
  void OnUpdate() override;

 private:
  float fadedAlpha = 0.3f;  // how opaque it is while the character is behind it
  float fadeTime = 0.12f;   // seconds to fade all the way
  float margin = 0.25f;     // world units around the character's body that count as behind
  float alpha = 1;
  GroupAlpha group;
};
