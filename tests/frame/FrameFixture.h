/*
 * A screen that records its life as trace lines, and a fixture that gives each test a running game
 * to put it in. The fixture copies the game's content into a temporary folder, adds its own
 * templates there and builds the runtime only when Start is called with a scene name. Screens
 * write through a global pointer that the fixture aims at its own vector, so tests can compare the
 * order of steps with a list.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/UIScreenBase.h"
#include "platform/core/Fields.h"
#include "platform/store/Paths.h"
#include "support/TestRuntime.h"

namespace frame_test {

// While this is null, Note drops its message, so a TestScreen also runs without a fixture.
inline std::vector<std::string>* gScreenTrace = nullptr;

/// A screen that notes its steps; its exit takes `exitFrames` frames.
struct TestScreen : UIScreenBase {
  int exitFrames = 0;
  std::string label = "screen";
  void Describe(miro::FieldReader& f) override {
    f.Field("exitFrames", exitFrames, 0, 1000);
    f.Field("label", label);
  }
  void Note(const std::string& s) {
    if (gScreenTrace) gScreenTrace->push_back(label + "." + s);
  }
  miro::Routine OnBoot() override {
    Note("boot");
    co_await miro::NextFrame();
    Note("boot-resumed");
  }
  void OnInitialize() override { Note("initialize"); }
  miro::Routine OnExit() override {
    Note("exit");
    // With 0 no wait happens, and both exit notes come in one step; with 3 the second note comes
    // on the third frame.
    for (int i = 0; i < exitFrames; ++i) co_await miro::NextFrame();
    Note("exit-done");
  }
};

/// The game's own content and managers, plus test screens under "Screen/".
class FrameFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing_support::Registry().Add<TestScreen>("TestScreen"); }

  FrameFixture() {
    assets.CopyGameContent();
    assets.Write("templates/Screen/FirstScreen.json",
                 R"({"name":"First","components":[{"type":"TestScreen","label":"first"}]})");
    assets.Write(
        "templates/Screen/SlowScreen.json",
        R"({"name":"Slow","components":[{"type":"TestScreen","label":"slow","exitFrames":3}]})");
    assets.Write("templates/Screen/NotAScreen.json", R"({"name":"Plain"})");
    gScreenTrace = &trace;
    miro::DataDirectory::Set(assets.Root() / "data");  // the screens read the player's settings
  }
  ~FrameFixture() override {
    // Cut off first, so a screen torn down with the runtime can't write to the trace. The runtime
    // then goes while its asset folder still exists.
    gScreenTrace = nullptr;
    runtime.reset();
    miro::DataDirectory::Set({});
  }

  std::vector<std::string> trace;
  testing_support::TempAssets assets;
  std::unique_ptr<testing_support::TestRuntime> runtime;

  testing_support::TestRuntime& Start(const std::string& scene) {
    runtime = std::make_unique<testing_support::TestRuntime>(assets.Root());
    (*runtime)->LoadScene(scene);
    return *runtime;
  }
};

}  // namespace frame_test
