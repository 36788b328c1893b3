// The window: losing the focus to another window pauses the run. Runs the real program in a
// window on a virtual display (xvfb-run) and takes the focus away with a second window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "support/TestRuntime.h"
#include "support/TestStage.h"

namespace {

TEST(WindowFocusTest, AnotherWindowTakingTheFocusPausesTheRun) {
  if (std::system(
          "command -v xvfb-run >/dev/null 2>&1 && python3 -c 'import tkinter' 2>/dev/null") != 0) {
    GTEST_SKIP() << "needs xvfb-run and python3-tk (tools/setup.sh installs them)";
  }
  // Ground all the way: the run goes on however long the other window takes to come up.
  testing_support::TempAssets dir;
  testing_support::WriteTestStages(dir, testing_support::FlatArea("Start"),
                                   {{testing_support::FlatArea("Ground")}});
  const auto events = dir.Root() / "events.jsonl";
  // The thief waits for the run to start, takes the focus, and the game is stopped once it has
  // logged its pause (or after a generous time on a slow machine).
  dir.Write("thief.py", R"(import tkinter, time, sys
events = sys.argv[1]
def seen(word):
    try:
        return word in open(events).read()
    except OSError:
        return False
for _ in range(600):
    if seen('"runstart"'): break
    time.sleep(0.05)
root = tkinter.Tk()
root.geometry("200x100+10+10")
root.update()
root.focus_force()
for _ in range(400):
    root.update()
    if seen('"pause"'): break
    time.sleep(0.05)
root.destroy()
)");
  dir.Write("run.sh", std::string(MIRO_RUN_BINARY) + " --assets " + dir.Root().string() +
                          " --scene ingameScene --frames 3600 --events " + events.string() +
                          " --data-dir " + (dir.Root() / "data").string() +
                          " >/dev/null 2>&1 &\ngame=$!\npython3 " +
                          (dir.Root() / "thief.py").string() + " " + events.string() +
                          "\nkill $game 2>/dev/null\nwait $game 2>/dev/null\nexit 0\n");
  const std::string command = "timeout 120 xvfb-run -a -s '-screen 0 1280x720x24' bash " +
                              (dir.Root() / "run.sh").string() + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(events);
  bool started = false, paused = false;
  for (std::string line; std::getline(in, line);) {
    started |= line.find("\"runstart\"") != std::string::npos;
    paused |= started && line.find("\"type\":\"pause\"") != std::string::npos &&
              line.find("\"paused\":true") != std::string::npos;
  }
  EXPECT_TRUE(started);
  EXPECT_TRUE(paused) << "the run pauses when the window loses the focus";
}

}  // namespace
