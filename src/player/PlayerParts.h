#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Fields.h"
#include "player/CharacterViewData.h"

class Player;

/// Makes the character from its template.
class PlayerCreator final : public miro::Component {
 public:
  void Describe(miro::FieldReader& f) override { f.Field("playerPrefab", playerPrefab); }
  /// An instance of the character under `root`; nullptr (logged) when the template has no Player.
  Player* CreatePlayer(miro::Object* root);

 private:
  miro::TemplateRef playerPrefab;
};

/// The forms' view data, found by type.
class PlayerViewDataContainer final : public miro::Component {
 public:
  void Describe(miro::FieldReader& f) override { f.Field("viewDataArray", viewDataArray); }
  const CharacterViewData* GetViewData(GameDefine::CharacterType type) const;

 private:
  std::vector<miro::DataRef<CharacterViewData>> viewDataArray;
};

/// Marks an object that is destroyed when the character comes down on it.
class TramplingObject final : public miro::Component {};

/// Points for destroying this object, and whether it does not count as a defeated enemy.
class DestroyScoreObject final : public miro::Component {
 public:
  int BaseScore() const { return score; }
  bool IsIgnore() const { return ignoreEnemyCount; }
  void Describe(miro::FieldReader& f) override {
    f.Field("score", score);
    f.Field("ignoreEnemyCount", ignoreEnemyCount);
  }

 private:
  int score = 0;
  bool ignoreEnemyCount = false;
};
