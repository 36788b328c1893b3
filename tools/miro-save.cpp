// miro-save: inspect and write the game's encrypted save files.
//   miro-save read FILE [--key KEY]     print the JSON of a save file
//   miro-save write FILE [--key KEY]    write the JSON read from standard input as a save file
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "system/SaveFile.h"

namespace {

const char* kUsage =
    "Usage: miro-save read FILE [--key KEY]\n"
    "       miro-save write FILE [--key KEY] < record.json\n"
    "\n"
    "read   prints the JSON text of a save file\n"
    "write  encrypts the JSON read from standard input into a save file (written atomically)\n"
    "--key  the 32-byte AES key text (default: the MIRO_SAVE_KEY setting or the game's own)\n";

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string key = SaveSettings::EncryptKey();
  std::vector<std::string> rest;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "-h" || args[i] == "--help") {
      std::cout << kUsage;
      return 0;
    }
    if (args[i] == "--key") {
      if (i + 1 >= args.size()) {
        std::cerr << "miro-save: --key needs a value\n";
        return 2;
      }
      key = args[++i];
    } else {
      rest.push_back(args[i]);
    }
  }
  if (rest.size() != 2 || (rest[0] != "read" && rest[0] != "write")) {
    std::cerr << kUsage;
    return 2;
  }
  if (key.size() != 32) {
    std::cerr << "miro-save: the key must be 32 bytes, not " << key.size() << "\n";
    return 2;
  }
  try {
    if (rest[0] == "read") {
      const std::string json = SaveFile::Read(rest[1], key);
      // A wrong key now and then still gives valid padding, and then noise: say so.
      if (nlohmann::json::parse(json, nullptr, false).is_discarded()) {
        std::cerr << "miro-save: " << rest[1] << ": does not decrypt to JSON (wrong key?)\n";
        return 1;
      }
      std::cout << json << "\n";
    } else {
      const std::string json((std::istreambuf_iterator<char>(std::cin)), {});
      const nlohmann::json parsed = nlohmann::json::parse(json, nullptr, false);
      if (parsed.is_discarded()) {
        std::cerr << "miro-save: standard input is not JSON\n";
        return 1;
      }
      SaveFile::Write(rest[1], parsed.dump(), key);
    }
  } catch (const std::exception& e) {
    std::cerr << "miro-save: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
