/*
 * Checks how a singleton component is found, held and lost, using small managers made only for
 * these tests. A lookup returns the held instance, or else searches the runtime: exactly one match
 * is the answer, while none or several log an error and give null. Creating a component does such
 * a lookup itself and then runs its Initialize. Whether the object outlives a scene load depends
 * on DontDestroyEnable.
 */
#include <gtest/gtest.h>

#include "frame/SingletonComponent.h"
#include "support/TestRuntime.h"

using testing_support::TempAssets;
using testing_support::TestRuntime;

namespace {

// Shared by all LastingManager instances and set to 0 before each test.
int gInitializeCalls = 0;

/// A manager that lives across scene loads (the default).
struct LastingManager final : MIROLib::SingletonComponent<LastingManager> {
  void Initialize() override { ++gInitializeCalls; }
};

struct LaterManager;

/// A scene-local manager that looks up another manager from its own set-up.
struct LocalManager final : MIROLib::SingletonComponent<LocalManager> {
  // Records whether the lookup made during this manager's own set-up found the other one.
  bool sawLater = false;
  bool DontDestroyEnable() const override { return false; }
  void Initialize() override;
};

struct LaterManager final : MIROLib::SingletonComponent<LaterManager> {
  void Initialize() override {}
};

// Defined down here because calling GetInstance needs LaterManager to be a complete type, and
// above it is only declared.
void LocalManager::Initialize() {
  sawLater = LaterManager::GetInstance() != nullptr;
}

// Begins with the type's name, so it matches errors about LastingManager alone; the message for no
// instance names no type.
const char* kManyMessage =
    "LastingManager "
    "がゲーム内に複数存在します。\r\nSingletonComponentをアタッチしたObjectはゲーム内に1つになるよ"
    "うにしてください。";
const char* kNoneMessage =
    "SingletonComponentを使用する場合は予めObjectをシーン内に配置してください。";

class SingletonTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto& r = testing_support::Registry();
    r.Add<LastingManager>("LastingManager");
    r.Add<LocalManager>("LocalManager");
    r.Add<LaterManager>("LaterManager");
  }
  void SetUp() override { gInitializeCalls = 0; }

  TempAssets assets;
  // Built from the asset folder's root, so it must stay declared after assets.
  TestRuntime rt{assets.Root()};
  miro::LogCapture log;
};

TEST_F(SingletonTest, LookupWithNoneOneAndTwoInstances) {
  EXPECT_EQ(LastingManager::GetInstance(), nullptr);
  EXPECT_EQ(log.Count(miro::LogLevel::Error, kNoneMessage), 1);

  LastingManager& first = rt->CreateObject("first").AddComponent<LastingManager>();
  EXPECT_EQ(LastingManager::GetInstance(), &first);
  EXPECT_EQ(gInitializeCalls, 1);

  // A second one: the held first answers its creation's lookup; its set-up still runs.
  rt->CreateObject("second").AddComponent<LastingManager>();
  // Two calls for two components: holding the first does not keep the second from being set up.
  EXPECT_EQ(gInitializeCalls, 2);
  EXPECT_EQ(log.Count(miro::LogLevel::Error, kManyMessage), 0);
  EXPECT_EQ(LastingManager::GetInstance(), &first);
}

TEST_F(SingletonTest, TwoUnheldInstancesGiveNone) {
  // Both scene objects exist before either is created, so neither creation holds one.
  assets.Write("scenes/Two.json", R"({"objects":[
      {"name":"a","components":[{"type":"LaterManager"}]},
      {"name":"b","components":[{"type":"LaterManager"}]}]})");
  rt->LoadScene("Two");
  EXPECT_EQ(LaterManager::GetInstance(), nullptr);
  // One error from the lookup in each of the two creations, and a third from the explicit lookup
  // above.
  EXPECT_EQ(log.Count(miro::LogLevel::Error, "LaterManager がゲーム内に複数存在します。"), 3);
}

TEST_F(SingletonTest, PersistenceFollowsDontDestroyEnable) {
  // The next scene is empty, so a manager found after the load can only have been carried over.
  assets.Write("scenes/Next.json", R"({"objects":[]})");
  rt->CreateObject("lasting").AddComponent<LastingManager>();
  rt->CreateObject("local").AddComponent<LocalManager>();
  rt->LoadScene("Next");
  EXPECT_NE(LastingManager::GetInstance(), nullptr);
  // Drops what was logged so far, so the one error counted below belongs to the lookup of the
  // local manager.
  log.Clear();
  EXPECT_EQ(LocalManager::GetInstance(), nullptr);
  EXPECT_EQ(log.Count(miro::LogLevel::Error, kNoneMessage), 1);
}

TEST_F(SingletonTest, LookupBeforeCreationFindsTheObjectBySearch) {
  // Scene objects all exist before any is created, so the earlier manager's set-up finds the
  // later one.
  assets.Write("scenes/Both.json", R"({"objects":[
      {"name":"local","components":[{"type":"LocalManager"}]},
      {"name":"later","components":[{"type":"LaterManager"}]}]})");
  rt->LoadScene("Both");
  ASSERT_NE(LocalManager::GetInstance(), nullptr);
  EXPECT_TRUE(LocalManager::GetInstance()->sawLater);
}

TEST_F(SingletonTest, ADestroyedInstanceReadsAsNone) {
  LocalManager& m = rt->CreateObject("local").AddComponent<LocalManager>();
  // No frame passes between this and the lookup, so a destroyed instance must stop being found at
  // once.
  rt->Destroy(m.GetObject());
  log.Clear();
  EXPECT_EQ(LocalManager::GetInstance(), nullptr);
  EXPECT_EQ(log.Count(miro::LogLevel::Error, kNoneMessage), 1);
}

}  // namespace
