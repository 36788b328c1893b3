#include <fstream>
#include <nlohmann/json.hpp>

#include "ingame/DemoAutopilot.h"
#include "ingame/ScoreManager.h"
#include "item/ItemManager.h"
#include "player/RunFixture.h"

namespace {

using nlohmann::json;

class CraftTest : public run_test::RunFixture {
 protected:
  ItemManager* items() { return ItemManager::GetInstance(); }
  /// Puts a pickup where the character stands, so that it is taken in the next physics step.
  void Take(const char* path) {
    StopStage();
    Spawn(path, player->PlayerBounds().Center());
    Frames(3);
  }
  int Score() { return KaloInGameManager::GetInstance()->Score()->Score(); }
};

TEST_F(CraftTest, PickupsAreCountedAndScoredByKind) {
  Take("Item/Star");
  Take("Item/BlockBlue");
  Take("Item/BlockBlue");
  Take("Item/BlockRed");
  EXPECT_EQ(items()->GetScoreItemNum(), 1);
  EXPECT_EQ(items()->GetAllToyBlock(), 3);
  EXPECT_EQ(Score(), 10 + 3 * 30);
  const auto pickups = Of("pickup");
  ASSERT_EQ(pickups.size(), 4u);
  EXPECT_EQ(pickups[0]["kind"], "star");
  EXPECT_EQ(pickups[1]["color"], "Blue");
  EXPECT_EQ(pickups[3]["color"], "Red");
  EXPECT_EQ(items()->Craft().ToyBlockDictionary().at(ItemToyBlock::Color::Blue), 2);
}

TEST_F(CraftTest, APickupCountsAsManyItemsAsItsTemplateSays) {
  // A block worth two: counted twice in the run, the crafting stock and the event; scored once.
  json block = json::parse(std::ifstream(assets.Root() / "templates/Item/BlockBlue.json"));
  block["name"] = "BlockBlueTwo";
  for (json& c : block["components"]) {
    if (c["type"] == "ItemToyBlock") c["getCount"] = 2;
  }
  std::ofstream(assets.Root() / "templates/Item/BlockBlueTwo.json") << block.dump();
  Take("Item/BlockBlueTwo");
  Take("Item/BlockBlue");
  EXPECT_EQ(items()->GetAllToyBlock(), 3);
  EXPECT_EQ(items()->Craft().ToyBlockDictionary().at(ItemToyBlock::Color::Blue), 3);
  ASSERT_EQ(Of("pickup").size(), 2u);
  EXPECT_EQ(Of("pickup")[0]["count"], 2);
  EXPECT_EQ(Score(), 30 + 30);
  // Two blues and a red make a car: the double block and the red are enough.
  Take("Item/BlockRed");
  Take("Item/RecipeCar");
  EXPECT_TRUE(items()->CanCraft());
}

TEST_F(CraftTest, TheInventoryCallsEveryHandlerOfAKindInOrder) {
  ItemInventory inventory;
  std::vector<int> calls;
  inventory.AddItemGetCallback(typeid(ItemStar), [&](ItemObject&) { calls.push_back(1); });
  inventory.AddItemGetCallback(typeid(ItemStar), [&](ItemObject&) { calls.push_back(2); });
  miro::Object& o = (*rt)->CreateObject("star");
  ItemStar& star = o.AddComponent<ItemStar>();
  ItemToyBlock& block = o.AddComponent<ItemToyBlock>();
  inventory.AddItem(star);
  inventory.AddItem(block);  // no handler: still counted
  EXPECT_EQ(calls, (std::vector<int>{1, 2}));
  EXPECT_EQ(inventory.GetNum<ItemStar>(), 1);
  EXPECT_EQ(inventory.GetNum<ItemToyBlock>(), 1);
  EXPECT_EQ(inventory.GetNum<ItemRecipe>(), 0);
}

TEST_F(CraftTest, ACraftNeedsARecipeAndItsBlocksInEitherOrder) {
  miro::LogCapture log;
  EXPECT_EQ(controller->Craft(), nullptr);
  EXPECT_EQ(log.Count(miro::LogLevel::Error, "レシピを持っていないのでクラフトはできません"), 1);
  Take("Item/RecipeCar");  // 2 blue, 1 red
  EXPECT_FALSE(items()->CanCraft());
  EXPECT_EQ(controller->Craft(), nullptr);
  EXPECT_EQ(log.Count(miro::LogLevel::Error, "素材が足りていないのでクラフトはできません"), 1);
  Take("Item/BlockBlue");
  Take("Item/BlockBlue");
  EXPECT_FALSE(items()->CanCraft());
  Take("Item/BlockRed");
  EXPECT_TRUE(items()->CanCraft());  // the moment the last block arrives
  // A second recipe replaces the first; the blocks stay.
  Take("Item/RecipeRocket");
  EXPECT_FALSE(items()->CanCraft());
  Take("Item/RecipeCar");
  EXPECT_TRUE(items()->CanCraft());
}

TEST_F(CraftTest, TheCraftChangesTheFormForItsTimeAndBack) {
  for (const char* path :
       {"Item/BlockBlue", "Item/BlockBlue", "Item/BlockBlue", "Item/BlockRed", "Item/RecipeCar"}) {
    Take(path);
  }
  const int before = Score();
  const CharacterViewData* car = controller->Craft();
  ASSERT_NE(car, nullptr);
  EXPECT_EQ(car->type, GameDefine::CharacterType::Car);
  // The new form and its parameters hold at once.
  EXPECT_EQ(player->CurrentViewType(), GameDefine::CharacterType::Car);
  EXPECT_EQ(controller->NormalJumpNum(), car->paramData->jumpNum);
  EXPECT_TRUE(controller->IsEnemyKill);
  EXPECT_EQ(controller->CraftNum(), 1);
  // The craft bonus counts with the car's score multiplier.
  EXPECT_EQ(Score() - before, static_cast<int>(150 * car->paramData->scoreBonusMagnification));
  EXPECT_EQ(items()->Craft().ToyBlockDictionary().at(ItemToyBlock::Color::Blue), 1);
  EXPECT_EQ(items()->GetAllToyBlock(), 4);  // the run's total is not lowered
  EXPECT_FALSE(items()->HasRecipe());
  EXPECT_EQ(Of("craft").back()["form"], "Car");
  const auto stage = KaloInGameManager::GetInstance()->Stage()->Areas();
  EXPECT_EQ(stage->SpeedAreaMove, car->paramData->stageSpeed);
  // After the craft's time: the basic form, speeds, jumps and enemy-kill mode return.
  Frames(static_cast<int>(car->paramData->time * 60) + 2);
  const nlohmann::json basic =
      nlohmann::json::parse(std::ifstream(assets.Root() / "data/Player/MiroRunParam.json"));
  EXPECT_EQ(player->CurrentViewType(), GameDefine::CharacterType::MiroRun);
  EXPECT_EQ(controller->NormalJumpNum(), basic["jumpNum"]);
  EXPECT_FALSE(controller->IsEnemyKill);
  EXPECT_EQ(stage->SpeedAreaMove, basic["stageSpeed"]);
  EXPECT_EQ(Of("form").back()["form"], "MiroRun");
}

TEST_F(CraftTest, TheAutopilotCraftsOnlyWhenTheCraftButtonCouldBePressed) {
  auto giveCar = [&] {
    for (const char* path : {"Item/BlockBlue", "Item/BlockBlue", "Item/BlockRed", "Item/RecipeCar"})
      Take(path);
  };
  giveCar();
  (*rt)->CreateObject("pilot").AddComponent<DemoAutopilot>();
  Frames(2);
  ASSERT_EQ(Of("craft").size(), 1u);
  const float time = Of("craft")[0]["time"].get<float>();
  // A second craft becomes possible while the first one's gauge still runs: the button is
  // disabled, so the pilot waits for the gauge, and the car lasts its whole time.
  giveCar();
  ASSERT_TRUE(items()->CanCraft());
  Frames(static_cast<int>(time * 60) - 20);
  EXPECT_EQ(Of("craft").size(), 1u);
  EXPECT_EQ(player->CurrentViewType(), GameDefine::CharacterType::Car);
  Frames(30);
  EXPECT_EQ(Of("craft").size(), 2u);
}

TEST_F(CraftTest, ACraftPressedInTheFrameThePreviousOneEndsWins) {
  auto giveCar = [&] {
    for (const char* path : {"Item/BlockBlue", "Item/BlockBlue", "Item/BlockRed", "Item/RecipeCar"})
      Take(path);
  };
  giveCar();
  // Left Shift held down as a player mashing it: pressed in every frame from now on.
  presses.press = [](miro::Input& in, uint64_t) { in.PressKey("LeftShift"); };
  Frames(1);
  ASSERT_EQ(Of("craft").size(), 1u);
  const int first = Of("craft")[0]["frame"];
  const int lasts = static_cast<int>(Of("craft")[0]["time"].get<float>() * 60);
  giveCar();
  // The first press the button takes is in the frame the first car's time runs out.
  for (int i = 0; i < lasts + 10 && Of("craft").size() < 2; ++i) Frames(1);
  ASSERT_EQ(Of("craft").size(), 2u);
  presses.press = nullptr;
  const int second = Of("craft")[1]["frame"];
  EXPECT_NEAR(second - first, lasts, 1);
  // The new car holds for its whole time: its form, its parameters, the craft count.
  Frames(1);
  EXPECT_EQ(player->CurrentViewType(), GameDefine::CharacterType::Car);
  EXPECT_TRUE(controller->IsEnemyKill);
  EXPECT_EQ(controller->CraftNum(), 2);
  Frames(lasts - 10);
  EXPECT_EQ(player->CurrentViewType(), GameDefine::CharacterType::Car);
  for (const auto& e : Of("form")) {
    EXPECT_TRUE(e["form"] == "Car") << "back to the runner at frame " << e["frame"];
  }
  Frames(20);
  EXPECT_EQ(player->CurrentViewType(), GameDefine::CharacterType::MiroRun);
  EXPECT_EQ(Of("form").back()["form"], "MiroRun");
}

struct FormCase {
  const char* recipe;
  std::vector<const char*> blocks;
  GameDefine::CharacterType form;
  int star, block, slime;  // what each is worth in that form
  int recipePickup;        // a recipe picked up in it: its 50 points under the block multiplier
  friend void PrintTo(const FormCase& c, std::ostream* os) { *os << c.recipe; }
};

class FormScoreTest : public CraftTest, public ::testing::WithParamInterface<FormCase> {};

// Each form scores pickups and kills with its own multiplier, and only that one.
TEST_P(FormScoreTest, PickupsAndKillsScoreUnderTheFormsMultipliers) {
  const FormCase c = GetParam();
  for (const char* block : c.blocks) Take(block);
  Take(c.recipe);
  ASSERT_TRUE(items()->CanCraft());
  ASSERT_NE(controller->Craft(), nullptr);
  ASSERT_EQ(player->CurrentViewType(), c.form);
  int before = Score();
  Take("Item/Star");
  EXPECT_EQ(Score() - before, c.star) << "star";
  before = Score();
  Take("Item/BlockGreen");
  EXPECT_EQ(Score() - before, c.block) << "block";
  before = Score();
  Take("Item/RecipeRobot");
  EXPECT_EQ(Score() - before, c.recipePickup) << "recipe";
  // A slime trampled from above.
  before = Score();
  const miro::Vec2 feet{player->PlayerBounds().Center().x, player->PlayerBounds().min.y};
  miro::Handle<miro::Object> slime = Spawn("Enemy/Slime", {feet.x, feet.y})->GetHandle();
  player->GetObject().SetPosition({player->GetObject().Position().x, feet.y + 2.5f, 0});
  for (int i = 0; i < 120 && slime; ++i) Frames(1);
  ASSERT_FALSE(slime);
  EXPECT_EQ(Score() - before, c.slime) << "slime";
}

INSTANTIATE_TEST_SUITE_P(
    Forms, FormScoreTest,
    ::testing::Values(
        FormCase{"Item/RecipeCar",
                 {"Item/BlockBlue", "Item/BlockBlue", "Item/BlockRed"},
                 GameDefine::CharacterType::Car,
                 15,
                 30,
                 100,
                 50},
        FormCase{"Item/RecipeTrain",
                 {"Item/BlockGreen", "Item/BlockGreen", "Item/BlockBlue"},
                 GameDefine::CharacterType::Train,
                 10,
                 60,
                 100,
                 100},
        FormCase{"Item/RecipeRocket",
                 {"Item/BlockRed", "Item/BlockRed", "Item/BlockPink", "Item/BlockPink"},
                 GameDefine::CharacterType::Rocket,
                 20,
                 30,
                 100,
                 50},
        FormCase{"Item/RecipeRobot",
                 {"Item/BlockBlue", "Item/BlockRed", "Item/BlockPink", "Item/BlockGreen"},
                 GameDefine::CharacterType::Robot,
                 10,
                 30,
                 200,
                 50}));

}  // namespace
