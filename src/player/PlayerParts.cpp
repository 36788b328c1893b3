#include "player/PlayerParts.h"

#include <fmt/format.h>

#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/runtime/Runtime.h"
#include "player/Player.h"

Player* PlayerCreator::CreatePlayer(miro::Object* root) {
  if (!playerPrefab) {
    miro::Log::Error("「playerPrefab」がアタッチされていません");
    return nullptr;
  }
  miro::Object* made = miro::Runtime::Current()->Instantiate(*playerPrefab.Get(), root);
  Player* player = made ? made->GetComponent<Player>() : nullptr;
  if (!player) miro::Log::Error(playerPrefab.Path() + " に Player がありません");
  return player;
}

const CharacterViewData* PlayerViewDataContainer::GetViewData(
    GameDefine::CharacterType type) const {
  for (const auto& data : viewDataArray) {
    if (data && data->type == type) return data.Get();
  }
  miro::Log::Error(
      fmt::format("ビューデータを取得できませんでした type:{0}", CharacterTypeName(type)));
  return nullptr;
}
