#pragma once

#include <vector>

#include "item/Items.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace miro {
class Graphic;
class Image;
class Mask;
class Object;
class Text;
}  // namespace miro

/// The HUD counter of one block colour: how many blocks are held and how many the held recipe
/// needs, with the colour's icon filling up (through a mask) as the count nears the need. So
/// that it says what it counts, the need stands by a small recipe icon and is faint while no
/// recipe needs the colour, and a tick shows once the held blocks are enough.
class ToyBlockUI final : public miro::Component {
 public:
  void Describe(miro::FieldReader& f) override;
  ItemToyBlock::Color Color() const { return color; }
  int NeedCount() const { return needCount; }
  /// Stores the need and redraws with the count last shown.
  void SetNeedCount(int value);
  int CurrentNum() const { return currentNum; }
  /// Shows num as the available count.
  void UpdateUI(int num);

 private:
  ItemToyBlock::Color color = ItemToyBlock::Color::Blue;
  miro::Handle<miro::Image> image;
  miro::Handle<miro::Mask> mask;
  miro::Handle<miro::Text> numText;
  miro::Handle<miro::Text> needNumText;
  miro::Handle<miro::Object> tick;
  std::vector<miro::Handle<miro::Graphic>> needParts;  // faint while nothing is needed
  float noNeedAlpha = 0.35f;
  std::vector<float> needPartAlphas;  // as authored
  int currentNum = 0;
  int needCount = 0;
};

/// The four block counters and the picture of the held recipe.
class ToyBlockUIController final : public miro::Component {
 public:
  void Describe(miro::FieldReader& f) override;
  /// All counts 0, no recipe.
  void Initialize();
  void UpdateToyBlockUI(ItemToyBlock::Color color, int num);
  /// A recipe's needs and picture; none hides the picture and keeps the needs shown.
  void UpdateCurrentRecipeUI(const ItemRecipe* recipe);
  const std::vector<miro::Handle<ToyBlockUI>>& Widgets() const { return toyBlockUis; }

 private:
  std::vector<miro::Handle<ToyBlockUI>> toyBlockUis;
  miro::Handle<miro::Image> recipeImage;
};
