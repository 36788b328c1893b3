#include <iostream>
#include <string>
#include <vector>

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
  return ReportFailures([&] { return RunGame(options); });
}
