// What a player sees of demo runs: the character never far above the view without its marker,
// and no background seam showing the clear colour. The real program, headless, over twenty
// seeds; object dumps give where things are, screenshots what was drawn. The seams are looked
// for with the background running fast, so that each run sees its panels wrap many times.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/TestRuntime.h"
#include "support/TestStage.h"

namespace {

using nlohmann::json;

constexpr int kWidth = 640;
constexpr int kHeight = 360;
constexpr int kFrames = 900;
constexpr int kEvery = 20;
constexpr float kViewHalfHeight = 5.4f;
/// How far the character's top may be above the view before its marker must show: the marker
/// comes once half the character is out (the tallest form is 1.3 high), plus a frame's climb,
/// as the marker follows the character's last step.
constexpr float kMargin = 0.95f;

/// A screenshot's pixels, as 0xRRGGBB.
class Shot {
 public:
  explicit Shot(const std::filesystem::path& png) {
    if (SDL_Surface* loaded = IMG_Load(png.string().c_str())) {
      surface.reset(SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0));
      SDL_FreeSurface(loaded);
    }
  }
  bool Loaded() const { return surface != nullptr; }
  int Width() const { return surface ? surface->w : 0; }
  int Height() const { return surface ? surface->h : 0; }
  uint32_t At(int x, int y) const {
    return static_cast<const uint32_t*>(surface->pixels)[y * (surface->pitch / 4) + x] & 0xFFFFFF;
  }

 private:
  struct Free {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
  };
  std::unique_ptr<SDL_Surface, Free> surface;
};

int Distance(uint32_t a, uint32_t b) {
  int d = 0;
  for (int shift : {0, 8, 16})
    d += std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
  return d;
}

const json* Find(const json& objects, const std::string& name) {
  for (const json& o : objects) {
    if (o["name"] == name) return &o;
    if (const json* inner = Find(o["children"], name)) return inner;
  }
  return nullptr;
}

/// Half the body collider's height of each form, from the game's own collider templates.
std::map<std::string, float> HalfHeights() {
  std::map<std::string, float> halves;
  for (const char* form : {"MiroRun", "Car", "Train", "Rocket", "Robot"}) {
    std::ifstream in(std::filesystem::path(MIRO_ASSET_DIR) / "templates" / "Player" /
                     (std::string(form) + "Collider.json"));
    const json t = json::parse(in);
    halves[form] = t["components"][0]["size"][1].get<float>() * 0.5f;
  }
  return halves;
}

class DemoViewTest : public ::testing::TestWithParam<int> {
 protected:
  /// The game's content with the background ten times as fast, so that its panels wrap round
  /// many times in a short run; nothing else in the game looks at it.
  void FastBackground() {
    dir.CopyGameContent();
    for (const char* form : {"MiroRun", "Car", "Train", "Rocket", "Robot"}) {
      const auto file = dir.Root() / "data" / "Player" / (std::string(form) + "Param.json");
      json param = json::parse(std::ifstream(file));
      param["backStageSpeed"] = param.value("backStageSpeed", 100.0f) * 10;
      dir.Write("data/Player/" + std::string(form) + "Param.json", param.dump());
    }
  }

  testing_support::TempAssets dir;
};

TEST_P(DemoViewTest, TheCharacterIsShownAndNoSeamShowsTheClearColour) {
  const int seed = GetParam();
  FastBackground();
  const auto root = dir.Root();
  std::string command = std::string(MIRO_RUN_BINARY) + " --headless --assets " + root.string() +
                        " --data-dir " + (root / "save").string() +
                        " --scene ingameDemoScene --seed " + std::to_string(seed) + " --size " +
                        std::to_string(kWidth) + "x" + std::to_string(kHeight) + " --frames " +
                        std::to_string(kFrames) + " --events " + (root / "events.jsonl").string();
  for (int f = kEvery; f < kFrames; f += kEvery) {
    const std::string stem = (root / std::to_string(f)).string();
    command += " --dump " + std::to_string(f) + ":" + stem + ".json --screenshot " +
               std::to_string(f) + ":" + stem + ".png";
  }
  command += " 2> " + (root / "stderr.txt").string();
  ASSERT_EQ(std::system(command.c_str()), 0);

  // The form at each frame, from the event log.
  std::vector<std::pair<int, std::string>> forms{{0, "MiroRun"}};
  std::ifstream events(root / "events.jsonl");
  int lastFrame = kFrames;
  for (std::string line; std::getline(events, line);) {
    const json e = json::parse(line);
    if (e["type"] == "form")
      forms.emplace_back(e["frame"].get<int>(), e["form"].get<std::string>());
    if (e["type"] == "gameover") lastFrame = e["frame"];
  }
  const auto halves = HalfHeights();
  // The clear colour: what shows where nothing is drawn.
  const uint32_t clear = 0x6bb3f2;
  int checkedAbove = 0;
  for (int f = kEvery; f < std::min(kFrames, lastFrame); f += kEvery) {
    const std::string stem = (root / std::to_string(f)).string();
    std::ifstream in(stem + ".json");
    if (!in) continue;  // the run is over
    const json dump = json::parse(in);
    const Shot shot(stem + ".png");
    ASSERT_TRUE(shot.Loaded()) << stem;
    const json* camera = Find(dump["objects"], "Main Camera");
    const json* miro = Find(dump["objects"], "Miro");
    if (!camera || !miro) continue;
    const json* marker = Find((*miro)["children"], "TopMarker");
    ASSERT_NE(marker, nullptr);
    std::string form = "MiroRun";
    for (const auto& [at, name] : forms) {
      if (at <= f) form = name;
    }
    const float eyeX = (*camera)["position"][0];
    const float top = (*camera)["position"][1].get<float>() + kViewHalfHeight;
    const float head = (*miro)["position"][1].get<float>() + halves.at(form);
    const bool shown = (*marker)["active"];
    if (head > top + kMargin) {
      ++checkedAbove;
      EXPECT_TRUE(shown) << "seed " << seed << " frame " << f << ": the " << form << " is "
                         << head - top << " above the view with no marker";
    }
    if (shown) {
      // The marker is drawn where it says: its orange arrow at the top edge over the character.
      const float ppu = kHeight / (2 * kViewHalfHeight);
      const int x =
          static_cast<int>((marker->at("position")[0].get<float>() - eyeX) * ppu + kWidth / 2.0f);
      const int y = static_cast<int>((top - marker->at("position")[1].get<float>()) * ppu);
      int orange = 0;
      for (int dy = -12; dy <= 12; ++dy) {
        for (int dx = -12; dx <= 12; ++dx) {
          const int px = x + dx, py = y + dy;
          if (px >= 0 && py >= 0 && px < shot.Width() && py < shot.Height())
            orange += Distance(shot.At(px, py), 0xff8a1f) < 60;
        }
      }
      EXPECT_GT(orange, 8) << "seed " << seed << " frame " << f << ": no marker drawn at " << x
                           << "," << y;
    }
    // No column of the sky shows the clear colour (a seam between background panels would).
    const int sky = shot.Height() * 6 / 10;
    for (int x = 0; x < shot.Width(); ++x) {
      int bare = 0;
      for (int y = 0; y < sky; ++y) bare += shot.At(x, y) == clear;
      ASSERT_LT(bare, sky / 2) << "seed " << seed << " frame " << f
                               << ": the clear colour shows in column " << x;
    }
  }
  RecordProperty("framesAboveTheView", checkedAbove);
}

INSTANTIATE_TEST_SUITE_P(Seeds, DemoViewTest, ::testing::Range(1, 21));

}  // namespace

namespace {

TEST(KillerSignTest, TheKillerSignStaysInsideTheSafeArea) {
  // On a wide screen whose right 120 pixels a rounded corner covers, the sign stands at the
  // safe area's edge: 1.2 units in from the screen's edge at 2400x1080 (100 pixels a unit).
  // A killer high over the ground of the first area after the start.
  testing_support::TempAssets dir;
  testing_support::WriteTestStages(
      dir, testing_support::FlatArea("Start"),
      {{testing_support::FlatArea("Flight", {{"Enemy/Killer", 20, 224}})}});
  const auto root = dir.Root();
  const std::string game = std::string(MIRO_RUN_BINARY) + " --headless --data-dir " +
                           (root / "save").string() + " --assets " + root.string() +
                           " --scene ingameScene --seed 1 --size 2400x1080 ";
  // The first killer's frame, then the sign just after it.
  EXPECT_EQ(std::system((game + "--frames 1200 --events " + (root / "events.jsonl").string() +
                         " 2> " + (root / "stderr.txt").string())
                            .c_str()),
            0);
  int killer = -1;
  std::ifstream events(root / "events.jsonl");
  for (std::string line; killer < 0 && std::getline(events, line);) {
    const json e = json::parse(line);
    if (e["type"] == "killer") killer = e["frame"];
  }
  ASSERT_GT(killer, 0);
  const std::string at = std::to_string(killer + 3);
  const auto run = [&](const std::string& insets, const std::string& name) {
    const std::string command = game + "--frames " + at + " --safe-area " + insets + " --dump " +
                                at + ":" + (root / name).string() + " 2> " +
                                (root / "stderr.txt").string();
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(root / name);
    const json* sign = nullptr;
    const json dump = json::parse(in);
    sign = Find(dump["objects"], "KillerWarning");
    return sign ? sign->at("position")[0].get<float>() : -100.0f;
  };
  EXPECT_NEAR(run("0,0,0,0", "bare.json"), 12.0f, 0.01f);
  EXPECT_NEAR(run("0,0,120,0", "corner.json"), 10.8f, 0.01f);
}

}  // namespace
