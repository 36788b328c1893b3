// The template and scene loader over the game's own content and components: any text is a
// template (or scene) or a ContentError naming the file.
#include "FuzzSupport.h"
#include "frame/GameComponents.h"
#include "platform/content/Template.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/ContentError.h"
#include "platform/core/ProjectSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = fuzz_support::Text(data, size);
  static const std::filesystem::path assets = MIRO_ASSET_DIR;
  static const miro::ProjectSettings settings =
      miro::ProjectSettings::Load(assets / "settings" / "project.json");
  static miro::ComponentRegistry& registry = []() -> miro::ComponentRegistry& {
    static miro::ComponentRegistry r;
    RegisterGameComponents(r);
    return r;
  }();
  // One cache for the whole run: the templates an input names are read once, as in the game.
  static miro::TemplateCache cache(assets, settings, registry);
  try {
    cache.Parse("Fuzz/Input", "fuzz.json", text);
  } catch (const miro::ContentError&) {
  }
  try {
    cache.ParseScene("fuzzScene", "fuzzScene.json", text);
  } catch (const miro::ContentError&) {
  }
  return 0;
}
