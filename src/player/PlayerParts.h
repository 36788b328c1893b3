#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Fields.h"
#include "player/CharacterViewData.h"
#include "system/Missions.h"

class Player;

/// Makes the character from its template.
class PlayerCreator final : public miro::Component {
 public:
  void Describe(miro::FieldReader& f) override;
  /// An instance of the character under `root`; nullptr (logged) when the template has no Player.
  /// The runner is drawn in the colour the player chose on the title.
  Player* CreatePlayer(miro::Object* root);

 private:
  miro::TemplateRef playerPrefab;
  miro::DataRef<RunnerColorTable> runnerColors;
};

/// The forms' view data, found by type.
class PlayerViewDataContainer final : public miro::Component {
 public:
  void Describe(miro::FieldReader& f) override { f.Field("viewDataArray", viewDataArray); }
  const CharacterViewData* GetViewData(GameDefine::CharacterType type) const;

 private:
  std::vector<miro::DataRef<CharacterViewData>> viewDataArray;
};
