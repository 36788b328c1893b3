/*
 * Reads the authored fields of pickups, puts new pickups on their layer and starts the effect
 * shown where one is picked up. Derived kinds read the base fields first and then add their own. A
 * recipe's needs end up in a shared read-only list, which copies of its data go on pointing to.
 */
#include "item/Items.h"

#include "platform/core/Object.h"
#include "platform/runtime/Runtime.h"

namespace {
// Items a pickup counts as, and blocks of a colour a recipe needs.
constexpr int kMaxCount = 1000;
}  // namespace

std::string_view ColorName(ItemToyBlock::Color color) {
  return miro::EnumName(color);
}

void ItemObject::Describe(miro::FieldReader& f) {
  f.Field("getCount", getCount, 0, kMaxCount);
  f.Means("how many items picking it up counts as");
  f.Field("particleType", particleType);
  f.Means("the effect shown where it is picked up");
  f.Field("particlePos", particlePos);
  f.Field("basicPoint", basicPoint, 0, miro::bounds::kScore);
  f.Means("points for picking it up, before the form's multipliers");
}

void ItemObject::OnCreate() {
  // When the project names no "Item" layer, the object keeps the layer it has.
  if (auto layer = miro::Runtime::Current()->Settings().LayerIndex("Item"))
    GetObject().SetLayer(*layer);
}

void ItemObject::ShotParticle() {
  // An empty particlePos falls back to the item's own position. Only x and y reach the particle
  // manager, and without a manager no effect is shown.
  const miro::Object* at = particlePos.Get();
  const miro::Vec3 p = (at ? *at : GetObject()).Position();
  if (KaloParticleManager* particles = KaloParticleManager::GetInstance()) {
    particles->IgnitionParticle(particleType, p.xy());
  }
}

void ItemToyBlock::Describe(miro::FieldReader& f) {
  ItemObject::Describe(f);
  f.Field("colorType", colorType);
  f.Means("the toy block's colour, which recipes ask for");
}

void ItemRecipe::NeedPair::Describe(miro::FieldReader& f) {
  f.Field("color", color);
  f.Field("needCount", needCount, 0, kMaxCount);
}

void ItemRecipe::RecipeData::Describe(miro::FieldReader& f) {
  f.Field("changeType", changeType);
  std::vector<NeedPair> pairs;
  f.Field("needToyBlocks", pairs);
  // Each read makes a new list instead of editing the shared one, so copies taken earlier keep
  // their needs.
  needToyBlocks = std::make_shared<const std::vector<NeedPair>>(std::move(pairs));
}

void ItemRecipe::Describe(miro::FieldReader& f) {
  ItemObject::Describe(f);
  f.Field("data", data);
  f.Means("the form it crafts and the toy blocks that needs");
  f.Picture("uiSprite", uiSprite);
  f.Means("its picture in the toy block panel while it is held");
}
