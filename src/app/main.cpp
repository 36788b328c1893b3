/*
 * Turns the command line into one job, a check, a listing or the game itself, and hands the result
 * back as the exit code.
 */
#include <iostream>
#include <string>
#include <vector>

#include "app/ContentCheck.h"
#include "app/ContentGuide.h"
#include "app/Game.h"
#include "app/Options.h"

int main(int argc, char** argv) {
  Options options;
  try {
    options = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::invalid_argument& e) {
    std::cerr << "miro-run: " << e.what() << "\n";
    return 2;
  }
  if (options.help) {
    std::cout << HelpText();
    return 0;
  }
  return ReportFailures([&] {
    // The first match wins: a file to verify goes before a content check, and that before the
    // listing.
    if (options.verifyFile) return VerifyGame(options);
    if (options.checkContent) return CheckContent(AssetsFolder(options), std::cout);
    if (options.listObjects) {
      std::cout << ObjectTypesGuide(AssetsFolder(options));
      return 0;
    }
    return RunGame(options);
  });
}
