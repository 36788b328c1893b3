/*
 * Creates the character in its chosen colour and finds a form's view data by type. Both lookups
 * log an error and return nullptr when they fail, so the result has to be checked before use.
 */
#include "player/PlayerParts.h"

#include <fmt/format.h>

#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/runtime/Runtime.h"
#include "player/Player.h"
#include "system/GameSettings.h"

void PlayerCreator::Describe(miro::FieldReader& f) {
  f.Field("playerPrefab", playerPrefab);
  f.Field("runnerColors", runnerColors);
}

Player* PlayerCreator::CreatePlayer(miro::Object* root) {
  if (!playerPrefab) {
    miro::Log::Error("「playerPrefab」がアタッチされていません");
    return nullptr;
  }
  miro::Object* made = miro::Runtime::Current()->Instantiate(*playerPrefab.Get(), root);
  Player* player = made ? made->GetComponent<Player>() : nullptr;
  if (!player) miro::Log::Error(playerPrefab.Path() + " に Player がありません");
  // Before the character is set up: its first form is drawn in the colour from the start.
  const int chosen = GameSettings::RunnerColor.Get();
  // Index 0 keeps the template's own pack, as does a negative index or one past the table: with
  // three colours, only 1 and 2 replace it.
  if (player && runnerColors && chosen > 0 &&
      chosen < static_cast<int>(runnerColors->colors.size())) {
    if (PlayerAnimator* animator = player->Animator())
      animator->SetFormPack(GameDefine::CharacterType::MiroRun,
                            runnerColors->colors[static_cast<size_t>(chosen)].pack);
  }
  return player;
}

const CharacterViewData* PlayerViewDataContainer::GetViewData(
    GameDefine::CharacterType type) const {
  // Empty references are skipped, and the first entry of the type wins if there are duplicates.
  for (const auto& data : viewDataArray) {
    if (data && data->type == type) return data.Get();
  }
  miro::Log::Error(
      fmt::format("ビューデータを取得できませんでした type:{0}", CharacterTypeName(type)));
  return nullptr;
}
