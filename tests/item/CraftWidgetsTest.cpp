// The crafting widgets of the HUD, on the game's own HUD template in a real run.
#include <gtest/gtest.h>

#include "frame/KaloUIScreenManager.h"
#include "item/CraftButton.h"
#include "item/ItemManager.h"
#include "item/ToyBlockUI.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "player/RunFixture.h"
#include "screens/InGameUIScreen.h"

namespace {

using ItemColor = ItemToyBlock::Color;

// Looks widgets up by their path in the HUD and reads what the player would see: texts, sizes and
// whether parts are shown. Tests feed the widgets either through the ItemManager with PickUp or by
// calling the widget itself.
class CraftWidgetsTest : public run_test::RunFixture {
 protected:
  // The base fixture is already built here, so the run and its HUD exist. The cast gives null if
  // another screen is current, and since a constructor cannot use gtest's fatal assertions, the
  // tests check hud first.
  CraftWidgetsTest() {
    hud = dynamic_cast<InGameUIScreen*>(KaloUIScreenManager::GetInstance()->CurrentUiScreen());
    StopStage();
  }
  // Nodes under Blocks are named after their colour, so the HUD template and ColorName have to
  // change together.
  ToyBlockUI& Widget(ItemColor color) {
    miro::Object* o =
        hud->GetObject().Find(std::string("SafeArea/Hud/Blocks/") + std::string(ColorName(color)));
    return *o->GetComponent<ToyBlockUI>();
  }
  // The part may be a path of its own, such as "Mask/Icon".
  miro::Object& Part(ItemColor color, const char* part) {
    return *hud->GetObject().Find(std::string("SafeArea/Hud/Blocks/") +
                                  std::string(ColorName(color)) + "/" + part);
  }
  std::string TextOf(ItemColor color, const char* part) {
    return Part(color, part).GetComponent<miro::Text>()->text;
  }
  // The fill is read from the mask and not from the icon: the mask's height grows with the count
  // while the icon inside it keeps its size.
  float MaskHeight(ItemColor color) {
    return Part(color, "Mask").GetComponent<miro::RectTransform>()->Size().y;
  }
  bool IconShown(ItemColor color) {
    return Part(color, "Mask/Icon").GetComponent<miro::Image>()->Enabled();
  }
  miro::Image& RecipePicture() {
    return *hud->GetObject().Find("SafeArea/Hud/Recipe/Picture")->GetComponent<miro::Image>();
  }
  /// Picks up an item from its template, as the character's pickup handling does.
  void PickUp(const char* path) {
    // Spawned far from the character, so that physics does not take the item as well. The direct
    // GetItem call counts it at once, with no frame needed, and the object is then destroyed.
    miro::Object* item = Spawn(path, {40, 40});
    ItemManager::GetInstance()->GetItem(*item->GetComponent<ItemObject>());
    (*rt)->Destroy(*item);
  }
  /// How many times the sound was asked for.
  int SoundsOf(const std::string& key) const {
    int n = 0;
    // The comparison adds 1 or 0 to the count. Tests compare counts from before and after a step,
    // so earlier sounds do not matter.
    for (const auto& e : Of("sound")) n += e["action"] == "oneshot" && e["key"] == key;
    return n;
  }
  CraftButton& Craft() { return *hud->GetCraftButton(); }
  miro::Object& CraftButtonObject() { return Craft().GetCraftButton()->GetObject(); }

  InGameUIScreen* hud = nullptr;
};

TEST_F(CraftWidgetsTest, ACounterShowsTheCountTheNeedAndAnIconThatFillsTowardsIt) {
  ASSERT_NE(hud, nullptr);
  // The share is num / need and may pass 1: 3 held of 2 needed gives 1.5. Without a need it is 1,
  // and the tick stays off however many are held. The -1 is a filler, as the height is not checked
  // while the icon is hidden.
  struct Case {
    int need, num;
    bool iconShown;
    float maskShare;  // of the icon's height
    bool tick;        // enough held for the recipe
  };
  const Case cases[] = {{4, 2, true, 0.5f, false}, {4, 0, false, -1, false}, {0, 3, true, 1, false},
                        {2, 3, true, 1.5f, true},  {0, 0, true, 1, false},   {2, 2, true, 1, true}};
  ToyBlockUI& blue = Widget(ItemColor::Blue);
  blue.SetNeedCount(1);  // a need: the need shows in full
  // Taken while a need is set, this is the full opacity that the faint state is measured against
  // below.
  const float needAlpha = Part(ItemColor::Blue, "Need").GetComponent<miro::Text>()->color.a;
  const float icon =
      Part(ItemColor::Blue, "Mask/Icon").GetComponent<miro::RectTransform>()->Size().y;
  // The cases run on one widget without a reset, so each one must also undo what the last one
  // left, such as the tick of 2/3 before 0/0.
  for (const Case& c : cases) {
    blue.SetNeedCount(c.need);
    blue.UpdateUI(c.num);
    EXPECT_EQ(TextOf(ItemColor::Blue, "Num"), std::to_string(c.num));
    EXPECT_EQ(TextOf(ItemColor::Blue, "Need"), std::to_string(c.need));
    EXPECT_EQ(IconShown(ItemColor::Blue), c.iconShown) << c.need << "/" << c.num;
    EXPECT_EQ(Part(ItemColor::Blue, "Tick").ActiveSelf(), c.tick) << c.need << "/" << c.num;
    // The need and its recipe icon are faint while no recipe needs the colour.
    for (const char* part : {"Need", "NeedIcon"}) {
      const float a = Part(ItemColor::Blue, part).GetComponent<miro::Graphic>()->color.a;
      // Checks both directions: below half of the full opacity without a need, and not below it
      // with one.
      EXPECT_EQ(a < needAlpha * 0.5f, c.need == 0) << part << " " << c.need << "/" << c.num;
    }
    if (c.iconShown) {
      EXPECT_NEAR(MaskHeight(ItemColor::Blue), icon * c.maskShare, 1e-3f) << c.need << "/" << c.num;
    }
  }
}

TEST_F(CraftWidgetsTest, PickupsMoveTheCountersTheRecipeAndTheCraftButton) {
  ASSERT_NE(hud, nullptr);
  EXPECT_FALSE(CraftButtonObject().ActiveSelf()) << "the HUD starts with the craft button hidden";
  EXPECT_FALSE(RecipePicture().Enabled());
  // Picked up before any recipe: the count moves on its own, and the recipe that follows must take
  // the block already held into account.
  PickUp("Item/BlockBlue");
  EXPECT_EQ(TextOf(ItemColor::Blue, "Num"), "1");
  PickUp("Item/RecipeCar");  // 2 blue, 1 red
  EXPECT_EQ(TextOf(ItemColor::Blue, "Need"), "2");
  EXPECT_EQ(TextOf(ItemColor::Red, "Need"), "1");
  EXPECT_EQ(TextOf(ItemColor::Pink, "Need"), "0");
  EXPECT_TRUE(RecipePicture().Enabled());
  EXPECT_EQ(RecipePicture().sprite, "character/car.svg");
  EXPECT_NEAR(MaskHeight(ItemColor::Blue), 48, 1e-3f);  // half of the 96-unit icon
  EXPECT_FALSE(IconShown(ItemColor::Red)) << "needed and none held";
  EXPECT_FALSE(CraftButtonObject().ActiveSelf());
  PickUp("Item/BlockBlue");
  // Read just before the last block, so that the difference below belongs to that block alone.
  const int ready = SoundsOf("SE_Craft_Ready");
  PickUp("Item/BlockRed");
  EXPECT_TRUE(CraftButtonObject().ActiveSelf()) << "the last block makes the craft possible";
  EXPECT_EQ(SoundsOf("SE_Craft_Ready"), ready + 1);
  // A recipe the blocks do not cover hides the button again.
  PickUp("Item/RecipeRocket");
  // Compared with the manager's own answer, so the expectation follows the recipe's needs if they
  // are changed in the template.
  EXPECT_EQ(CraftButtonObject().ActiveSelf(), ItemManager::GetInstance()->CanCraft());
}

TEST_F(CraftWidgetsTest, ACraftDrainsTheGaugeOverTheFormsTimeAndKeepsTheNeedsShown) {
  ASSERT_NE(hud, nullptr);
  // One blue more than the car needs: 3 - 2 leaves the 1 that the counter must show after the
  // craft.
  for (const char* item :
       {"Item/BlockBlue", "Item/BlockBlue", "Item/BlockBlue", "Item/BlockRed", "Item/RecipeCar"}) {
    PickUp(item);
  }
  ASSERT_TRUE(CraftButtonObject().ActiveSelf());
  const int ready = SoundsOf("SE_Craft_Ready");
  // The click runs the whole craft before it returns, so the checks below need no frame in
  // between.
  Craft().GetCraftButton()->Click();
  ASSERT_EQ(Of("craft").size(), 1u);
  // The duration is taken from the event, so the frame counts below follow the form's data.
  const float time = Of("craft")[0]["time"].get<float>();
  ASSERT_GT(time, 0);
  // Shown again for the gauge, with the ready sound, but not usable.
  EXPECT_TRUE(CraftButtonObject().ActiveSelf());
  EXPECT_EQ(SoundsOf("SE_Craft_Ready"), ready + 1);
  EXPECT_FALSE(Craft().GetCraftButton()->IsInteractable());
  EXPECT_TRUE(Craft().GaugeRunning());
  EXPECT_FALSE(RecipePicture().Enabled()) << "the recipe is used up";
  EXPECT_EQ(TextOf(ItemColor::Blue, "Num"), "1");
  EXPECT_EQ(TextOf(ItemColor::Blue, "Need"), "2") << "the crafted recipe's needs stay";
  miro::RectTransform& gauge =
      *hud->GetObject().Find("SafeArea/Hud/CraftButton/Gauge")->GetComponent<miro::RectTransform>();
  // The gauge's full height in the HUD template. It must change here if the template does.
  const float full = 240;
  EXPECT_NEAR(gauge.Size().y, full, 1e-3f);
  // Half of the time. The gauge must be strictly between full and empty; the exact height is left
  // open.
  Frames(static_cast<int>(time * 60 / 2));
  EXPECT_LT(gauge.Size().y, full);
  EXPECT_GT(gauge.Size().y, 0);
  // The shortcut does nothing while the gauge runs.
  presses.press = [](miro::Input& in, uint64_t) {
    // Both shortcuts, the right button and Left Shift, are pressed in the same frame, so neither
    // may get past the running gauge.
    in.PressRight();
    in.PressKey("LeftShift");
  };
  Frames(2);
  presses.press = nullptr;
  EXPECT_EQ(Of("craft").size(), 1u);
  // The second half, with 3 frames to spare for the fractions cut off by the casts. A form of 7.5
  // seconds would get 225 + 2 + 228 = 455 frames for its 450.
  Frames(static_cast<int>(time * 60 / 2) + 3);
  EXPECT_FALSE(Craft().GaugeRunning());
  EXPECT_FALSE(CraftButtonObject().ActiveSelf()) << "no recipe came meanwhile: the button hides";
  // The object is hidden, but the button component itself must be enabled again, or the next craft
  // would show a dead button.
  EXPECT_TRUE(Craft().GetCraftButton()->Enabled());
}

TEST_F(CraftWidgetsTest, ARecipeThatBecomesCraftableDuringTheGaugeShowsTheButtonWhenItEnds) {
  ASSERT_NE(hud, nullptr);
  for (const char* item : {"Item/BlockBlue", "Item/BlockBlue", "Item/BlockRed", "Item/RecipeCar"})
    PickUp(item);
  Craft().GetCraftButton()->Click();
  const float time = Of("craft")[0]["time"].get<float>();
  // A second full set arrives while the first craft's gauge is running, and uses up nothing yet.
  for (const char* item : {"Item/BlockBlue", "Item/BlockBlue", "Item/BlockRed", "Item/RecipeCar"})
    PickUp(item);
  // Enable tells that a craft is possible, not that the button can be pressed: it is already true
  // while the gauge still blocks the button.
  EXPECT_TRUE(Craft().Enable());
  // Read after the second set was picked up, so what is compared below is the end of the gauge
  // alone.
  const int ready = SoundsOf("SE_Craft_Ready");
  Frames(static_cast<int>(time * 60) + 3);
  EXPECT_FALSE(Craft().GaugeRunning());
  EXPECT_TRUE(CraftButtonObject().ActiveSelf());
  EXPECT_TRUE(Craft().GetCraftButton()->IsInteractable());
  EXPECT_EQ(SoundsOf("SE_Craft_Ready"), ready) << "no ready sound: the button never went away";
}

TEST_F(CraftWidgetsTest, TheShortcutCraftsOnlyWhenACraftIsPossible) {
  ASSERT_NE(hud, nullptr);
  auto press = [this](bool right) {
    presses.press = [right](miro::Input& in, uint64_t) {
      if (right) {
        in.PressRight();
      } else {
        in.PressKey("LeftShift");
      }
    };
    // One frame with the key down, after which the hook is cleared so that later frames do not
    // repeat the press.
    Frames(1);
    presses.press = nullptr;
  };
  // Both shortcuts are tried with nothing held and must be ignored.
  press(true);
  press(false);
  EXPECT_TRUE(Of("craft").empty());
  for (const char* item : {"Item/BlockBlue", "Item/BlockBlue", "Item/BlockRed", "Item/RecipeCar"})
    PickUp(item);
  press(false);
  EXPECT_EQ(Of("craft").size(), 1u);
}

TEST_F(CraftWidgetsTest, ARecipeWithoutAPictureShowsItsNeedsOnly) {
  ASSERT_NE(hud, nullptr);
  // Puts a picture on show first, so that the recipe without one has something to clear.
  PickUp("Item/RecipeCar");
  // A recipe with no picture.
  miro::Object* noPicture = Spawn("Item/RecipeRobot", {40, 40});
  auto fields = nlohmann::json{{"uiSprite", ""}};
  miro::FieldReader reader(fields, miro::FieldContext{"test", "ItemRecipe", nullptr, nullptr});
  // Reads the component's fields a second time from a document holding just the picture. The needs
  // loaded from the template stay as they were, and the loop below relies on them.
  noPicture->GetComponent<ItemRecipe>()->Describe(reader);
  // Handed straight to the screen, past the ItemManager, so the stock and its recipe are not
  // touched.
  hud->SetRecipeSprite(noPicture->GetComponent<ItemRecipe>());
  EXPECT_FALSE(RecipePicture().Enabled());
  EXPECT_TRUE(RecipePicture().sprite.empty());
  int needed = 0;
  for (const auto& need : *noPicture->GetComponent<ItemRecipe>()->Data().needToyBlocks) {
    EXPECT_EQ(TextOf(need.color, "Need"), std::to_string(need.needCount));
    ++needed;
  }
  // Without this count an empty list of needs would let the loop pass without checking anything.
  EXPECT_GT(needed, 0);
  // Null stands for no recipe and has to be accepted, with the picture staying hidden.
  hud->SetRecipeSprite(nullptr);
  EXPECT_FALSE(RecipePicture().Enabled());
}

}  // namespace
