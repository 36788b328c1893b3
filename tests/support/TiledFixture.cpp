/*
 * Fills each test's temporary assets with the whole fixture folder, overwriting files of the same
 * name, then adds the template that carries a FixtureMarker.
 */
#include "support/TiledFixture.h"

namespace tiled_test {

TiledFixtureTest::TiledFixtureTest() {
  std::filesystem::copy(
      Fixtures(), assets.Root(),
      std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  assets.Write("templates/Thing.json",
               R"({"name":"Thing","components":[{"type":"FixtureMarker"}]})");
}

std::filesystem::path TiledFixtureTest::Fixtures() {
  return MIRO_TILED_FIXTURES;
}

}  // namespace tiled_test
