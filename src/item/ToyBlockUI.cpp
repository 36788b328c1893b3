/*
 * Draws the block counters and the recipe picture of the HUD. A counter keeps the last count and
 * need it was given, and a change to either one redraws it from both. The controller passes counts
 * on by colour and hands each counter its need when a recipe arrives. Parts whose handles are
 * empty are skipped, so a partly wired panel still works.
 */
#include "item/ToyBlockUI.h"

#include <string>

#include "platform/core/Fields.h"
#include "platform/core/Object.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"

void ToyBlockUI::Describe(miro::FieldReader& f) {
  f.Field("color", color);
  f.Field("image", image);
  f.Field("mask", mask);
  f.Field("numText", numText);
  f.Field("needNumText", needNumText);
  f.Field("tick", tick);
  f.Field("needParts", needParts);
  f.Field("noNeedAlpha", noNeedAlpha, 0, 1);
}

void ToyBlockUI::SetNeedCount(int value) {
  needCount = value;
  UpdateUI(currentNum);
}

void ToyBlockUI::UpdateUI(int num) {
  // 1.
  currentNum = num;
  if (miro::Text* t = numText.Get()) t->SetText(std::to_string(num));
  if (miro::Text* t = needNumText.Get()) t->SetText(std::to_string(needCount));
  // The test for a need above 0 matters: with none, 0 >= 0 would show the tick.
  if (miro::Object* done = tick.Get()) done->SetActive(needCount > 0 && num >= needCount);
  // The alphas are captured once, before the loop below first dims anything. Captured again later,
  // they would already be dimmed and would shrink with each redraw: 1, 0.35, 0.1225. An empty
  // handle stores 1 so that the indexes stay in step with needParts.
  if (needPartAlphas.empty()) {
    for (const auto& h : needParts) needPartAlphas.push_back(h ? h->color.a : 1);
  }
  for (size_t i = 0; i < needParts.size(); ++i) {
    if (miro::Graphic* g = needParts[i].Get())
      g->color.a = needPartAlphas[i] * (needCount > 0 ? 1 : noNeedAlpha);
  }
  miro::Image* icon = image.Get();
  if (!icon) return;
  // 2. A need and no block: no icon.
  if (needCount > 0 && num <= 0) {
    icon->SetEnabled(false);
    return;
  }
  // 3. The icon fills towards the need (and past it when there are more blocks than needed).
  icon->SetEnabled(true);
  const miro::RectTransform* iconRect = icon->GetObject().GetComponent<miro::RectTransform>();
  miro::RectTransform* maskRect =
      mask.Get() ? mask.Get()->GetObject().GetComponent<miro::RectTransform>() : nullptr;
  if (!iconRect || !maskRect) return;
  // The height comes from the icon, not from the mask, so redraws do not build on each other. With
  // an icon 100 high, 3 of 4 blocks give 75 and 6 of 4 give 150. With no need the mask takes the
  // full height, which also avoids dividing by zero.
  float h = iconRect->Size().y;
  if (needCount > 0) h = h * static_cast<float>(num) / static_cast<float>(needCount);
  maskRect->SetSize({maskRect->Size().x, h});
}

void ToyBlockUIController::Describe(miro::FieldReader& f) {
  f.Field("toyBlockUis", toyBlockUis);
  f.Field("recipeImage", recipeImage);
}

void ToyBlockUIController::Initialize() {
  for (const auto& w : toyBlockUis) {
    if (ToyBlockUI* ui = w.Get()) ui->UpdateUI(0);
  }
  UpdateCurrentRecipeUI(nullptr);
}

void ToyBlockUIController::UpdateToyBlockUI(ItemToyBlock::Color color, int num) {
  for (const auto& w : toyBlockUis) {
    ToyBlockUI* ui = w.Get();
    // The first counter of the colour takes the count; a second one of the same colour would not
    // be updated.
    if (ui && ui->Color() == color) {
      ui->UpdateUI(num);
      return;
    }
  }
}

void ToyBlockUIController::UpdateCurrentRecipeUI(const ItemRecipe* recipe) {
  // 1. The needs of the recipe; with none they stay as they were (those of the recipe crafted).
  if (recipe && recipe->Data().needToyBlocks) {
    const auto& needs = *recipe->Data().needToyBlocks;
    for (const auto& w : toyBlockUis) {
      ToyBlockUI* ui = w.Get();
      if (!ui) continue;
      // A colour the recipe does not list gets 0, which clears a need left from the recipe before.
      // If a colour is listed twice, its first entry counts.
      int need = 0;
      for (const ItemRecipe::NeedPair& n : needs) {
        if (n.color == ui->Color()) {
          need = n.needCount;
          break;
        }
      }
      ui->SetNeedCount(need);
    }
  }
  // 2. The recipe's picture.
  miro::Image* picture = recipeImage.Get();
  if (!picture) return;
  if (!recipe || recipe->UISprite().empty()) {
    picture->SetEnabled(false);
    picture->sprite.clear();
  } else {
    picture->sprite = recipe->UISprite();
    picture->SetEnabled(true);
  }
}
