/*
 * Turns picked-up items into crafting stock, HUD updates and score. GetItem passes an item to the
 * inventory, which counts it by type and calls the handlers CallbackSetup registered for that
 * type. Blocks go into CraftSystem and a recipe becomes the one held, after which the HUD is told
 * whether a craft is possible. UseCraftResource completes the path: it spends the blocks, clears
 * the held recipe and returns a copy of it.
 */
#include "item/ItemManager.h"

#include "frame/GameEvents.h"
#include "frame/KaloUIScreenManager.h"
#include "ingame/KaloInGameManager.h"
#include "ingame/ScoreManager.h"
#include "platform/core/Log.h"
#include "screens/InGameUIScreen.h"
#include "system/SoundManager.h"

void ItemInventory::AddItem(ItemObject& item) {
  // The object's actual class is the key, so a handler runs for exactly the class it was
  // registered for, not for one derived from it.
  const std::type_index kind = typeid(item);
  haveItemDictionary[kind] += item.GetItemCount();
  auto it = itemCallbackDictionary.find(kind);
  if (it == itemCallbackDictionary.end()) return;
  for (const Callback& callback : it->second) {
    if (callback) callback(item);
  }
}

void ItemInventory::AddItemGetCallback(std::type_index type, Callback callback) {
  itemCallbackDictionary[type].push_back(std::move(callback));
}

int CraftSystem::AddToyBlock(ItemToyBlock::Color color, int num) {
  // A colour not held yet starts at 0. With 2 held, adding 3 returns 5.
  return toyBlockDictionary[color] += num;
}

bool CraftSystem::CheckCraftingRecipe(const ItemRecipe::RecipeData& recipe) const {
  for (const ItemRecipe::NeedPair& need : *recipe.needToyBlocks) {
    auto it = toyBlockDictionary.find(need.color);
    // A colour without an entry fails at once; a recipe with no needs passes.
    if (it == toyBlockDictionary.end() || it->second < need.needCount) return false;
  }
  return true;
}

std::vector<std::pair<ItemToyBlock::Color, int>> CraftSystem::UseToyBlock(
    const ItemRecipe::RecipeData& data) {
  std::vector<std::pair<ItemToyBlock::Color, int>> left;
  for (const ItemRecipe::NeedPair& need : *data.needToyBlocks) {
    int& count = toyBlockDictionary[need.color];
    // CheckCraftingRecipe must have passed first, or the count could drop below 0. Holding 5 and
    // needing 3 leaves 2.
    count -= need.needCount;
    left.emplace_back(need.color, count);
  }
  return left;
}

namespace {
ScoreManager* RunScore() {
  KaloInGameManager* run = KaloInGameManager::GetInstance();
  return run ? run->Score() : nullptr;
}
void PlayPickupSound(AudioKey key) {
  if (SoundManager* sound = SoundManager::GetInstance()) sound->PlayOneShot(key);
}
}  // namespace

void ItemManager::Initialize() {
  // Handlers are appended, so running the setup twice would count a pickup's blocks and points
  // twice.
  CallbackSetup();
}

void ItemManager::CallbackSetup() {
  // Each handler: the pickup sound, the crafting step, the score.
  inventory.AddItemGetCallback(typeid(ItemStar), [](ItemObject& item) {
    PlayPickupSound(AudioKey::SE_Get_Normal);
    GameEvents::EmitPickup("star", item.GetItemCount(), "", "");
    if (ScoreManager* score = RunScore()) score->AddScoreScoreItem(item.BasicPoint());
  });
  inventory.AddItemGetCallback(typeid(ItemToyBlock), [this](ItemObject& item) {
    // A block has a sound of its own: the rare one is for recipes only.
    PlayPickupSound(AudioKey::SE_Get_Block);
    // The cast holds because this handler is registered under ItemToyBlock's own type.
    auto& block = static_cast<ItemToyBlock&>(item);
    GameEvents::EmitPickup("block", item.GetItemCount(), ColorName(block.ColorType()), "");
    GetToyBlockCallback(block);
    if (ScoreManager* score = RunScore()) score->AddScoreToyBlock(item.BasicPoint());
  });
  inventory.AddItemGetCallback(typeid(ItemRecipe), [this](ItemObject& item) {
    PlayPickupSound(AudioKey::SE_Get_Rare);
    auto& recipe = static_cast<ItemRecipe&>(item);
    GameEvents::EmitPickup("recipe", item.GetItemCount(), "",
                           CharacterTypeName(recipe.Data().changeType));
    GetRecipeCallback(&recipe);
    // Recipes score with the toy-block multiplier, as blocks do.
    if (ScoreManager* score = RunScore()) score->AddScoreToyBlock(item.BasicPoint());
  });
}

void ItemManager::GetItem(ItemObject& item) {
  inventory.AddItem(item);
}

bool ItemManager::CanCraft() const {
  return currentRecipeData && craftSystem.CheckCraftingRecipe(*currentRecipeData);
}

InGameUIScreen* ItemManager::TryGetUIScreen() {
  // The cached screen serves while it is alive. Otherwise the current one is looked up, and if
  // that is not the in-game HUD, null is stored and the next call looks again.
  if (InGameUIScreen* cached = uiScreen.Get();
      cached && miro::Runtime::IsAlive(&cached->GetObject()))
    return cached;
  KaloUIScreenManager* screens = KaloUIScreenManager::GetInstance();
  auto* hud = dynamic_cast<InGameUIScreen*>(screens ? screens->CurrentUiScreen() : nullptr);
  uiScreen = miro::Handle<InGameUIScreen>(hud);
  return hud;
}

void ItemManager::GetToyBlockCallback(ItemToyBlock& block) {
  const int n = craftSystem.AddToyBlock(block.ColorType(), block.GetItemCount());
  InGameUIScreen* hud = TryGetUIScreen();
  if (hud) hud->UpdateToyBlockUI(block.ColorType(), n);
  if (hud) hud->SetCanCreateUI(CanCraft());
}

void ItemManager::GetRecipeCallback(ItemRecipe* recipe) {
  if (recipe) {
    currentRecipeData = recipe->Data();  // replaces any recipe held; the blocks stay
  } else {
    currentRecipeData.reset();
  }
  if (InGameUIScreen* hud = TryGetUIScreen()) {
    hud->SetRecipeSprite(recipe);
    hud->SetCanCreateUI(CanCraft());
  }
}

std::optional<ItemRecipe::RecipeData> ItemManager::UseCraftResource() {
  // Both checks return before anything is spent, so a refused craft leaves the blocks and the
  // recipe as they were.
  if (!currentRecipeData) {
    miro::Log::Error("レシピを持っていないのでクラフトはできません");
    return std::nullopt;
  }
  if (!craftSystem.CheckCraftingRecipe(*currentRecipeData)) {
    miro::Log::Error("素材が足りていないのでクラフトはできません");
    return std::nullopt;
  }
  // A copy, because GetRecipeCallback(nullptr) below empties currentRecipeData while the caller
  // still needs the recipe.
  ItemRecipe::RecipeData held = *currentRecipeData;
  const auto left = craftSystem.UseToyBlock(held);
  if (InGameUIScreen* hud = TryGetUIScreen()) {
    for (const auto& [color, count] : left) hud->UpdateToyBlockUI(color, count);
  }
  // With no recipe held CanCraft is false, so this also tells the HUD that crafting is over until
  // another recipe is picked up.
  GetRecipeCallback(nullptr);
  return held;
}
