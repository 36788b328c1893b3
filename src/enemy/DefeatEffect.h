#pragma once

#include "platform/core/Component.h"
#include "platform/core/Fields.h"

/// The look of an enemy or obstacle being destroyed: `effectPrefab` is made where it stood,
/// under the effects' root, so that it scrolls away with the stage.
class DefeatEffect final : public miro::Component {
 public:
  void Describe(miro::FieldReader& f) override {
    f.Field("effectPrefab", effectPrefab);
    f.Means("the effect made where it stood when it is destroyed");
  }
  /// Makes the effect at the owner's place.
  void Play() const;

 private:
  miro::TemplateRef effectPrefab;
};
