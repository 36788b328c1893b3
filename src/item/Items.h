#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frame/GameDefine.h"
#include "ingame/KaloParticleManager.h"
#include "platform/core/Component.h"
#include "platform/core/Fields.h"

/// Item kinds. Nothing in a run depends on it: the inventory tells kinds apart by class.
struct ItemDefine final {
  enum class Type : int32_t {
    Star = 0,
    ToyBlockBlue = 1,
    ToyBlockPink = 2,
    ToyBlockRed = 3,
    ToyBlockGreen = 4
  };
};

/// Base of every pickup: it counts as `getCount` items, shows an effect where `particlePos` is
/// and is worth `basicPoint` before the form's multipliers.
class ItemObject : public miro::Component {
 public:
  void Describe(miro::FieldReader& f) override;
  int BasicPoint() const { return basicPoint; }
  int GetItemCount() const { return getCount; }
  void ShotParticle();

 protected:
  void OnCreate() override;

 private:
  int getCount = 1;
  ParticleType particleType = ParticleType::Default_01;
  miro::Handle<miro::Object> particlePos;
  int basicPoint = 10;
};

/// A star: points.
class ItemStar final : public ItemObject {};

/// A toy block of one of four colours: the material of crafting.
class ItemToyBlock final : public ItemObject {
 public:
  enum class Color : int32_t { Blue = 0, Red = 1, Pink = 2, Green = 3 };
  void Describe(miro::FieldReader& f) override;
  Color ColorType() const { return colorType; }

 private:
  Color colorType = Color::Blue;
};

/// A recipe: the form it turns the character into and the blocks it uses.
class ItemRecipe final : public ItemObject {
 public:
  struct NeedPair {
    ItemToyBlock::Color color = ItemToyBlock::Color::Blue;
    int needCount = 0;
    void Describe(miro::FieldReader& f);
  };
  /// Copied by value; the list of needs is shared, so a held recipe outlives its pickup.
  struct RecipeData {
    GameDefine::CharacterType changeType = GameDefine::CharacterType::MiroRun;
    std::shared_ptr<const std::vector<NeedPair>> needToyBlocks =
        std::make_shared<std::vector<NeedPair>>();
    void Describe(miro::FieldReader& f);
  };

  void Describe(miro::FieldReader& f) override;
  RecipeData Data() const { return data; }
  const std::string& UISprite() const { return uiSprite; }

 private:
  RecipeData data;
  std::string uiSprite;
};

std::string_view ColorName(ItemToyBlock::Color color);

template <>
struct miro::EnumNames<ItemToyBlock::Color> {
  using C = ItemToyBlock::Color;
  static constexpr std::pair<std::string_view, C> values[] = {
      {"Blue", C::Blue}, {"Red", C::Red}, {"Pink", C::Pink}, {"Green", C::Green}};
};
