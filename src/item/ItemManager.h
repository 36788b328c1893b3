#pragma once

#include <functional>
#include <map>
#include <optional>
#include <typeindex>
#include <utility>
#include <vector>

#include "frame/SingletonComponent.h"
#include "item/Items.h"

class InGameUIScreen;

/// Counts every item picked up in a run by kind, and calls the handlers of that kind.
class ItemInventory final {
 public:
  using Callback = std::function<void(ItemObject&)>;
  void AddItem(ItemObject& item);
  void AddItemGetCallback(std::type_index type, Callback callback);
  template <class T>
  int GetNum() const {
    auto it = haveItemDictionary.find(typeid(T));
    return it == haveItemDictionary.end() ? 0 : it->second;
  }

 private:
  std::map<std::type_index, int> haveItemDictionary;
  std::map<std::type_index, std::vector<Callback>> itemCallbackDictionary;
};

/// The blocks of each colour available for crafting.
class CraftSystem final {
 public:
  int AddToyBlock(ItemToyBlock::Color color, int num);
  bool CheckCraftingRecipe(const ItemRecipe::RecipeData& recipe) const;
  std::vector<std::pair<ItemToyBlock::Color, int>> UseToyBlock(const ItemRecipe::RecipeData& data);
  const std::map<ItemToyBlock::Color, int>& ToyBlockDictionary() const {
    return toyBlockDictionary;
  }

 private:
  std::map<ItemToyBlock::Color, int> toyBlockDictionary;
};

/// Receives every pickup: counts it, scores it, and keeps the crafting state (the blocks and the
/// one recipe held).
class ItemManager final : public MIROLib::SingletonComponent<ItemManager> {
 public:
  void GetItem(ItemObject& item);
  /// The held recipe, its blocks used up; none (logged) without a recipe or enough blocks.
  std::optional<ItemRecipe::RecipeData> UseCraftResource();
  int GetAllToyBlock() const { return inventory.GetNum<ItemToyBlock>(); }
  int GetScoreItemNum() const { return inventory.GetNum<ItemStar>(); }
  const CraftSystem& Craft() const { return craftSystem; }
  bool HasRecipe() const { return currentRecipeData.has_value(); }
  /// Whether a craft would succeed now.
  bool CanCraft() const;
  /// The HUD when it is the screen shown, or none (kept once found).
  InGameUIScreen* TryGetUIScreen();

 protected:
  bool DontDestroyEnable() const override { return false; }
  void Initialize() override;

 private:
  void CallbackSetup();
  void GetToyBlockCallback(ItemToyBlock& block);
  void GetRecipeCallback(ItemRecipe* recipe);

  ItemInventory inventory;
  std::optional<ItemRecipe::RecipeData> currentRecipeData;
  miro::Handle<InGameUIScreen> uiScreen;
  CraftSystem craftSystem;
};
