// The settings reader: any file reads as far as it is good, and what the store then saves reads
// back with no damage reported.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "FuzzSupport.h"
#include "platform/store/SettingsStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = fuzz_support::Text(data, size);
  static const std::filesystem::path dir = [] {
    // In memory when it can be: every save is flushed to disk, which would be most of the time.
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm")
                                           ? "/dev/shm"
                                           : std::filesystem::temp_directory_path();
    auto d = base / ("miro-fuzz-settings-" + std::to_string(getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  const auto file = dir / "settings.json";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  {
    std::ofstream out(file, std::ios::binary);
    out << text;
  }
  {
    miro::SettingsStore store(file);
    store.SetFloat("Fuzz", 1.5f);
    store.Save();
  }
  miro::LogCapture log;
  miro::SettingsStore again(file);
  if (!log.Entries().empty())
    fuzz_support::Finding("saved settings read back as damaged: " + log.Entries()[0].message);
  if (again.GetFloat("Fuzz") != 1.5f) fuzz_support::Finding("a saved value was lost");
  return 0;
}
