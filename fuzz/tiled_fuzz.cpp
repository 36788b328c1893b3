// The Tiled map and tileset reader and the map build: any map text either reads and builds or
// is a ContentError; nothing else may escape, crash, hang or run out of memory.
#include "FuzzSupport.h"
#include "platform/content/TiledBuild.h"
#include "platform/content/TiledMap.h"
#include "platform/core/ContentError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = fuzz_support::Text(data, size);
  const std::filesystem::path assets = MIRO_ASSET_DIR;
  try {
    // External tilesets ("source") are read beside the game's own maps.
    const miro::TiledMap map = miro::ParseTiledMap(text, "fuzz.tmj", assets / "maps");
    miro::MapToObjects(map, {-9.6f, -5.4f}, assets / "pictures");
    for (const auto& layer : map.tileLayers) miro::MergeCells(layer);
  } catch (const miro::ContentError&) {
  }
  return 0;
}
