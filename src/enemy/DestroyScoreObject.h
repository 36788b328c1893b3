#pragma once

#include "platform/core/Component.h"
#include "platform/core/Fields.h"

/// Points for destroying this object, and whether it does not count as a defeated enemy.
class DestroyScoreObject final : public miro::Component {
 public:
  int BaseScore() const { return score; }
  bool IsIgnore() const { return ignoreEnemyCount; }
  void Describe(miro::FieldReader& f) override {
    f.Field("score", score, 0, miro::bounds::kScore);
    f.Means("points for destroying it");
    f.Field("ignoreEnemyCount", ignoreEnemyCount);
    f.Means("true: it does not count as a defeated enemy");
  }

 private:
  int score = 0;
  bool ignoreEnemyCount = false;
};
