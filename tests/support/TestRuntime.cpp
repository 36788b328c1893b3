/*
 * Provides the scratch content folder and the headless runtime that tests run on. A test fills a
 * TempAssets, hands its root to a TestRuntime, then spawns templates and steps frames by hand.
 */
#include "support/TestRuntime.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <atomic>
#include <random>

#include "frame/GameComponents.h"
#include "frame/SceneTakeOverData.h"
#include "platform/store/Paths.h"

namespace testing_support {

TempAssets::TempAssets() {
  static std::atomic<int> counter{0};
  // The process id keeps parallel test programs apart, and the counter keeps folders within one
  // program apart.
  root = std::filesystem::temp_directory_path() /
         ("miro-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
  std::filesystem::create_directories(root);
  Write("settings/project.json",
        R"({"layers":["Default","","","","","UI","","","Player","Trigger","PlayerDamage","Item",
             "UIButton","GameOverCollider"],"tags":["Untagged","Floor"]})");
}

TempAssets::~TempAssets() {
  // The error_code overload reports a failed removal without throwing, which a destructor must not
  // do.
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
}

void TempAssets::Write(const std::string& relative, const std::string& text) {
  const auto file = root / relative;
  std::filesystem::create_directories(file.parent_path());
  // The temporary stream closes at the end of the statement, so the file is complete on return; an
  // existing file is replaced.
  std::ofstream(file) << text;
}

void TempAssets::WritePicture(const std::string& name) {
  const auto file = root / "pictures" / name;
  std::filesystem::create_directories(file.parent_path());
  SDL_Surface* white = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_FillRect(white, nullptr, 0xFFFFFFFF);
  IMG_SavePNG(white, file.string().c_str());
  SDL_FreeSurface(white);
}

// Overwrites files of the same name, so a test's own changes must be written after this call.
void TempAssets::CopyGameContent() {
  const std::filesystem::path game = MIRO_ASSET_DIR;
  for (const char* dir :
       {"settings", "templates", "scenes", "data", "maps", "pictures", "fonts", "sounds"}) {
    std::filesystem::copy(game / dir, root / dir,
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
  }
}

miro::ComponentRegistry& Registry() {
  miro::ComponentRegistry& r = miro::ComponentRegistry::Global();
  RegisterGameComponents(r);
  return r;
}

TestRuntime::TestRuntime(const std::filesystem::path& assets, uint64_t seed) {
  miro::Log::SetConsoleEnabled(false);
  // This state is shared across the program and would otherwise carry over from the previous test.
  SceneTakeOverData::ResetForTests();
  // Saved settings go to a scratch folder unless the test chose one, never to the player's own.
  if (!miro::DataDirectory::IsSet()) {
    // Being static, this folder outlives the runtime and is removed when the program ends. A test
    // that wants its own data folder must set it before making a runtime.
    static TempAssets data;
    miro::DataDirectory::Set(data.Root() / "data");
  }
  miro::RuntimeConfig config;
  config.assetRoot = assets;
  config.seed = seed;
  config.registry = &Registry();
  runtime = std::make_unique<miro::Runtime>(config);
}

void TestRuntime::Frames(int count, double delta) {
  for (int i = 0; i < count; ++i) runtime->RunFrame(delta);
}

// A template that doesn't load fails the test without stopping it, and the caller gets null.
miro::Object* TestRuntime::Spawn(const std::string& path) {
  auto t = runtime->Templates().Load(path);
  EXPECT_TRUE(t) << "no template " << path;
  return t ? runtime->Instantiate(*t) : nullptr;
}

}  // namespace testing_support
