#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/core/ComponentRegistry.h"
#include "platform/core/Log.h"
#include "platform/runtime/Runtime.h"

namespace testing_support {

/// A folder of authored content made for one test, removed after it.
class TempAssets {
 public:
  TempAssets();
  ~TempAssets();
  TempAssets(const TempAssets&) = delete;
  TempAssets& operator=(const TempAssets&) = delete;

  const std::filesystem::path& Root() const { return root; }
  /// Writes a file under the root, making its folders.
  void Write(const std::string& relative, const std::string& text);
  /// Writes a small white PNG at pictures/<name>, for content that names a picture (a named
  /// picture must be there when the content is loaded).
  void WritePicture(const std::string& name);
  /// Copies the game's own content (settings, templates, scenes, data, maps, pictures), so
  /// tests can add to it.
  void CopyGameContent();

 private:
  std::filesystem::path root;
};

/// A headless runtime with a seeded generator and no window or sound device, for one test.
/// Every frame is 1/60 s unless told otherwise.
class TestRuntime {
 public:
  /// Uses the given assets (their settings/project.json must exist).
  explicit TestRuntime(const std::filesystem::path& assets, uint64_t seed = 1);
  miro::Runtime& operator*() { return *runtime; }
  miro::Runtime* operator->() { return runtime.get(); }

  void Frames(int count, double delta = 1.0 / 60.0);
  miro::Object* Spawn(const std::string& templatePath);

 private:
  std::unique_ptr<miro::Runtime> runtime;
};

/// The registry with the engine's and the game's types and the test types added.
miro::ComponentRegistry& Registry();

}  // namespace testing_support
