// The Tiled map reader (.tmx and .tmj, with the tilesets and templates they name) and the map
// build: any map text either reads and builds or is a ContentError; nothing else may escape,
// crash, hang or run out of memory.
#include "FuzzSupport.h"
#include "platform/content/TiledBuild.h"
#include "platform/content/TiledMap.h"
#include "platform/core/ContentError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = fuzz_support::Text(data, size);
  // The files a map names are read beside the game's own maps (.tsj tilesets) and beside the
  // Tiled fixtures (.tsx tilesets, .tx templates), with the pictures folder next to each.
  const std::filesystem::path folders[] = {std::filesystem::path(MIRO_ASSET_DIR) / "maps",
                                           std::filesystem::path(MIRO_TILED_FIXTURES) / "maps"};
  for (const auto& folder : folders) {
    try {
      const miro::TiledMap map = miro::ParseTiledMap(text, "fuzz.tmx", folder);
      miro::MapToObjects(map, {-9.6f, -5.4f}, folder.parent_path() / "pictures");
      for (const auto& layer : map.tileLayers) miro::FloorBoxes(map, layer, "fuzz");
    } catch (const miro::ContentError&) {
    }
  }
  return 0;
}
