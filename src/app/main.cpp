#include <iostream>
#include <string>
#include <vector>

#include "app/Game.h"
#include "app/Options.h"
#include "platform/core/ContentError.h"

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
  try {
    if (options.verifyFile) return VerifyGame(options);
    return RunGame(options);
  } catch (const miro::ContentError& e) {
    std::cerr << "miro-run: bad game data: " << e.what() << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "miro-run: " << e.what() << "\n";
    return 1;
  }
}
