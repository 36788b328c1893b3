/*
 * Runs the game binary through the shell with its data folder, error output and event log inside a
 * scratch folder, and reads those files back for the test.
 */
#include "support/HeadlessGame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace testing_support {

int HeadlessGame::Run(const std::string& args) {
  const std::string command = std::string(MIRO_RUN_BINARY) + " --headless --data-dir " +
                              (Root() / "data").string() + " " + args + " 2> " +
                              (Root() / "stderr.txt").string();
  const int status = std::system(command.c_str());
  // A program ended by a signal has no exit code, so it gives -1, which can't be mistaken for a
  // real one.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<nlohmann::json> HeadlessGame::Events(const std::string& args) {
  const auto file = Root() / "events.jsonl";
  // Without this, a run that wrote no log would return the events of the run before it.
  std::filesystem::remove(file);
  // A wrong exit code marks the test as failed but doesn't stop it; whatever was logged is still
  // returned.
  EXPECT_EQ(Run("--events " + file.string() + " " + args), 0) << Errors();
  std::vector<nlohmann::json> events;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) events.push_back(nlohmann::json::parse(line));
  return events;
}

std::string HeadlessGame::Errors() const {
  std::ifstream in(Root() / "stderr.txt");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string HeadlessGame::Script(const std::string& name,
                                 const std::vector<nlohmann::json>& lines) {
  std::string text;
  for (const auto& l : lines) text += l.dump() + "\n";
  dir.Write(name, text);
  return (Root() / name).string();
}

std::vector<nlohmann::json> HeadlessGame::OfType(const std::vector<nlohmann::json>& events,
                                                 const std::string& type) {
  std::vector<nlohmann::json> found;
  for (const auto& e : events) {
    if (e["type"] == type) found.push_back(e);
  }
  return found;
}

}  // namespace testing_support
