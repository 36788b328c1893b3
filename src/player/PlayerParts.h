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
