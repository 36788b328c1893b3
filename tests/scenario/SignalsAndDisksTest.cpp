// The program stopped by a signal, and outputs that cannot be written: the real binary, headless.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/TestRuntime.h"

// Starts the built program as a child process and judges it from outside, by its exit code, its
// stderr and the files it leaves behind. Runs that end by themselves go through Run, which blocks
// in a shell until the program is done. The signal test spawns the program directly instead,
// because it needs the pid of a run still in progress. Both pass a data folder under the test's
// own temporary folder, so what a test puts there beforehand is what the program finds at start.
extern char** environ;

namespace {

using nlohmann::json;

class SignalsAndDisksTest : public ::testing::Test {
 protected:
  testing_support::TempAssets dir;

  /// Runs miro-run headless with the arguments; its exit code, and what it wrote to stderr.
  int Run(const std::string& args, std::string* errors) {
    // The shell splits the command at spaces, which lets args carry several options in one string
    // but means that no path in it may contain a space. The stderr file is overwritten by each
    // call.
    const auto err = dir.Root() / "stderr.txt";
    const std::string command = std::string(MIRO_RUN_BINARY) + " --headless --data-dir " +
                                (dir.Root() / "data").string() + " " + args + " 2> " + err.string();
    const int status = std::system(command.c_str());
    std::ifstream in(err);
    std::stringstream s;
    s << in.rdbuf();
    *errors = s.str();
    // A normal exit code lies between 0 and 255, so -1 cannot be mistaken for one.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // A file that does not exist yet gives an empty list, so this can be polled before the program
  // has created its log. A last line still without its newline is returned too.
  static std::vector<std::string> Lines(const std::filesystem::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

class StopSignalTest : public SignalsAndDisksTest, public ::testing::WithParamInterface<int> {};

TEST_P(StopSignalTest, AHeadlessRunStopsAtTheEndOfAFrameWithItsEventLogWhole) {
  const int signal = GetParam();
  const auto events = dir.Root() / "events.jsonl";
  const std::string data = (dir.Root() / "data").string();
  // No --frames: without the signal the run would never end.
  std::vector<std::string> args = {MIRO_RUN_BINARY, "--headless",      "--data-dir", data,
                                   "--scene",       "ingameDemoScene", "--seed",     "3",
                                   "--events",      events.string()};
  // The pointers lead into the strings of args, which must stay unchanged until the spawn. The
  // list has to end with a null pointer.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
  // Until the run is well under way.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Waits for 20 logged lines rather than a fixed time, so the signal arrives in mid-run on slow
  // machines too. After 60 seconds the loop gives up and the size check below fails instead of
  // hanging.
  while (Lines(events).size() < 20 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_GE(Lines(events).size(), 20u);
  ASSERT_EQ(kill(pid, signal), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // A signal left to its default action would end the process without an exit code; a normal exit
  // shows that the program handled it.
  ASSERT_TRUE(WIFEXITED(status)) << "killed by the signal instead of stopping";
  EXPECT_EQ(WEXITSTATUS(status), 0);

  // Every line is a whole event, and the last says why the run stopped, at the end of a frame.
  const auto lines = Lines(events);
  ASSERT_FALSE(lines.empty());
  // accept reports a broken line without throwing, so a line cut in half is printed by the failure
  // message.
  for (const auto& line : lines) EXPECT_TRUE(json::accept(line)) << line;
  const json last = json::parse(lines.back());
  EXPECT_EQ(last["type"], "log");
  const std::string name = signal == SIGINT ? "SIGINT" : "SIGTERM";
  // The frame in the text must match the event's own frame field: with 57 there, the message has
  // to end in "frame 57".
  EXPECT_EQ(last["message"], "stopped by " + name + " at the end of frame " + last["frame"].dump())
      << last;
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignalTest, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) { return info.param == SIGINT ? "Int" : "Term"; });

struct OutputCase {
  const char* name;
  const char* args;         // writing to /dev/full: every write fails as on a full disk
  const char* reason = "";  // what the message says went wrong, when it names it
};

class FullDiskTest : public SignalsAndDisksTest,
                     public ::testing::WithParamInterface<OutputCase> {};

TEST_P(FullDiskTest, AnOutputThatCannotBeWrittenIsAnErrorNamingIt) {
  std::string errors;
  EXPECT_EQ(Run(std::string("--frames 3 ") + GetParam().args, &errors), 1);
  EXPECT_NE(errors.find("/dev/full"), std::string::npos) << errors;
  EXPECT_NE(errors.find(GetParam().reason), std::string::npos) << errors;
  // /dev/full exists and opens, and only writing to it fails, so this text would blame the wrong
  // cause.
  EXPECT_EQ(errors.find("No such file or directory"), std::string::npos) << errors;
}

INSTANTIATE_TEST_SUITE_P(Outputs, FullDiskTest,
                         ::testing::Values(OutputCase{"Events", "--events /dev/full",
                                                      "No space left on device"},
                                           OutputCase{"Screenshot", "--screenshot 2:/dev/full"},
                                           OutputCase{"Dump", "--dump 2:/dev/full"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SignalsAndDisksTest, AFolderGivenAsTheInputScriptIsAnError) {
  // The folder really exists, so a message about a missing path would not do.
  std::filesystem::create_directories(dir.Root() / "script");
  std::string errors;
  EXPECT_EQ(Run("--frames 3 --input " + (dir.Root() / "script").string(), &errors), 1);
  EXPECT_NE(errors.find("is a folder, not an input script"), std::string::npos) << errors;
}

}  // namespace

namespace {

// Six leftovers differ from one another in age or in one part of the name, and only the one that
// is both old and fully matching may go. The check by age protects a save that another process is
// still writing.
TEST_F(SignalsAndDisksTest, TemporaryFilesOfASaveThatWasCutOffAreRemovedAtStart) {
  namespace fs = std::filesystem;
  const fs::path data = dir.Root() / "data";
  fs::create_directories(data);
  std::ofstream(data / "settings.json") << R"({"values":{"SEVolume":{"float":0.5}}})";
  const auto hourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
  struct File {
    const char* name;
    bool old;
    bool removed;
  } files[] = {{"settings.json.a1B2c3.tmp", true, true},      // a save killed an hour ago
               {"settings.json.Zz9Yy8.tmp", false, false},    // a save in flight now
               {"settings.json.my-backup.tmp", true, false},  // not of our pattern
               {"settings.json.a1B2c3.tmp.keep", true, false},
               {"settings.json.a1-2c3.tmp", true, false},
               {"other.json.a1B2c3.tmp", true, false}};
  for (const File& f : files) {
    // The file to be removed gets 2 << 20 = 2,097,152 bytes, the others 10. The unnamed stream
    // closes at the end of this statement, before the time is set back; a later write would make
    // the file new again.
    std::ofstream(data / f.name) << std::string(f.removed ? 2 << 20 : 10, 'x');
    if (f.old) fs::last_write_time(data / f.name, hourAgo);
  }
  std::string errors;
  ASSERT_EQ(Run("--frames 2", &errors), 0) << errors;
  for (const File& f : files) EXPECT_EQ(fs::exists(data / f.name), !f.removed) << f.name;
  EXPECT_NE(errors.find("removed settings.json.a1B2c3.tmp, left by a save that was cut off"),
            std::string::npos)
      << errors;
  std::ifstream in(data / "settings.json");
  // 0.5 is exact in binary, so comparing for equality is sound.
  EXPECT_EQ(json::parse(in)["values"]["SEVolume"]["float"], 0.5) << "the settings themselves kept";
}

}  // namespace
