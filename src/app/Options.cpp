/*
 * Turns the command line's words into an Options value, or throws std::invalid_argument with a
 * message that names the flag or word at fault. ParseOptions walks the arguments from left to
 * right; a flag that takes a value pulls in the next argument itself, and two small helpers check
 * whole numbers and FRAME:PATH pairs. Conflicts between flags are looked at only after the walk,
 * so the order of the flags does not matter there. The help text is plain text that the parser
 * never reads, so a new flag has to be added in both places.
 */
#include "app/Options.h"

#include <charconv>
#include <stdexcept>

#include "replay/DailyRun.h"

namespace {

// Reads text as an unsigned decimal number. The flag is passed along only so that the message can
// name it.
uint64_t ParseNumber(const std::string& flag, const std::string& text) {
  uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops quietly at the first character it cannot use, so the end must be checked as
  // well as the error code: "12x" gives 12 with the end at the x and is refused. Empty text, a
  // sign as in "-1", and a number too big for 64 bits are refused through ec.
  if (ec != std::errc() || end != text.data() + text.size()) {
    throw std::invalid_argument(flag + " needs a whole number, not \"" + text + "\"");
  }
  return value;
}

// Splits at the first colon only, so the path may hold colons of its own: "120:C:/a.png" gives
// frame 120 and the path "C:/a.png".
Options::FrameFile ParseFrameFile(const std::string& flag, const std::string& text) {
  const auto colon = text.find(':');
  // A colon at the very start means that the frame is missing, and one at the very end that the
  // path is.
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) {
    throw std::invalid_argument(flag + " needs FRAME:PATH, not \"" + text + "\"");
  }
  return {ParseNumber(flag, text.substr(0, colon)), text.substr(colon + 1)};
}

}  // namespace

// The raw string is shown exactly as it stands here, line breaks and leading spaces included, so
// the columns must be lined up by hand. It begins right after the opening bracket, which keeps a
// blank line off the top.
const char* HelpText() {
  return R"(miro-run: a side-scrolling endless runner

Usage: miro-run [options]

Playing:
  (no options)          open a 1280x720 window; tap, click, Space or Up to jump (again
                        in the air for a double jump); Esc or P pauses a run; on the
                        title Esc asks, and a second Esc within two seconds quits; F11
                        toggles fullscreen
  --fullscreen          start in fullscreen
  --size WxH            window size in pixels (headless: default 1920x1080)
  --safe-area L,T,R,B   margins in pixels that a notch or rounded corners cover, for
                        testing phones (default: none)

Headless (no window, no sound device; every frame is exactly 1/60 s, run as fast as
the CPU allows):
  --headless            run without a window or sound device
  --frames N            stop after N frames (default: run until the window closes;
                        headless runs for ever without it)
  --seed N              seed the shared random generator (default: a random seed)
  --scene NAME          start in another scene than "OutGameScene"
                        (for example "ingameScene" or "ingameDemoScene")
  --input FILE          scripted input, JSON Lines, one event per line, by frame:
                          {"frame":120,"tap":[960,540]}  press in frame 120, release in 121
                          {"frame":130,"pointer":"down","x":960,"y":540}  also "up", "move"
                          {"frame":140,"mouse":"right"}
                          {"frame":150,"key":"LeftShift"}  also "Backspace", "Return", ...
                          {"frame":160,"text":"ミロ"}  typed into the text field that has focus
                          {"frame":170,"focus":"lost"}  the window loses the focus (the game
                                                        is muted until {"focus":"gained"})
                        positions are screen pixels from the top left
  --events FILE         write every game event as JSON Lines to FILE ("-": standard output)
  --screenshot F:PATH   save a PNG of what a player sees at the end of frame F (repeatable)
  --dump F:PATH         write the live object tree as JSON at the end of frame F (repeatable)

Level design (docs/levels.md):
  --check-content       load every scene, template, data asset (stage tables), map and
                        picture of the assets without running the game, print every
                        problem found (errors, and warnings: areas the runner cannot
                        cross, objects outside their area, files nothing uses) and exit
                        with 1 when there are errors
  --list-objects        print the object types areas place, with the properties that set
                        their fields, what each takes and its range (docs/levels.md)
  --area TEMPLATE       runs start on this area (for example "Area/Area05") in place of
                        the stage tables' start area
  --watch               (window) when an area's map or template file changes, read it
                        again and start the area in play again on it

Replays (a run as its seed, screen and input, checked every second; see docs/replays.md):
  --record FILE         write the replay of each run played to FILE when it ends, or,
                        marked unfinished, when the program stops first (window or
                        headless, a player's run or the demo's)
  --verify FILE         play the replay in FILE again, headless, as fast as the CPU
                        allows, and print one line of JSON: whether it reproduced, the
                        first frame that differed, the score, the frames and the time
                        taken; exits with 0 only when it reproduced and its result is
                        the one it claims
  --replay FILE         play the replay in FILE back on screen (or headless), at the
                        screen size it was played at unless --size is given
  --race FILE           race the daily run in FILE (one of the day's runs, such as the top
                        one downloaded from the online board) as a ghost when that day's run
                        is started from the title's DAILY button (repeatable)
  --date YYYY-MM-DD     the day the daily run is of (default: today, UTC)

Files:
  --data-dir DIR        per-user data directory (default: the system's per-user folder);
                        the last run and the best are kept in its replays/ folder
  --assets DIR          the game's assets folder (default: the one it was built with)
  --ranking-server URL  the ranking server whose board to use when the setting
                        "ranking.serverUrl" is not set (default: the board on this device)
  -h, --help            show this text
)";
}

// When a flag is repeated the last value wins, except for --screenshot, --dump and --race, which
// add to their lists. --help only sets its flag and the walk goes on, so a wrong option after it
// still throws.
Options ParseOptions(const std::vector<std::string>& args) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the argument after the flag and moves i onto it, so that the loop does not read it as
    // a flag next. It must be called once per value. Whatever follows is taken, even if it looks
    // like a flag: "--scene --headless" names a scene "--headless". The reference a was bound
    // before i moved, so it still names the flag in messages.
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw std::invalid_argument(a + " needs a value");
      return args[++i];
    };
    if (a == "-h" || a == "--help") {
      o.help = true;
    } else if (a == "--ranking-server") {
      o.rankingServer = value();
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--fullscreen") {
      o.fullscreen = true;
    } else if (a == "--frames") {
      o.frames = ParseNumber(a, value());
    } else if (a == "--seed") {
      // The seed is optional in Options, so a given seed of 0 stays distinct from no seed at all.
      o.seed = ParseNumber(a, value());
    } else if (a == "--size") {
      const std::string& v = value();
      const auto x = v.find('x');
      if (x == std::string::npos)
        throw std::invalid_argument("--size needs WxH, not \"" + v + "\"");
      // "1280x720" has its x at 4, which gives "1280" and "720". With "1280x720x2" the second part
      // is "720x2", which ParseNumber refuses, as it does an empty side.
      const uint64_t w = ParseNumber(a, v.substr(0, x));
      const uint64_t h = ParseNumber(a, v.substr(x + 1));
      // The range is checked while the numbers are still 64 bits wide, so the casts to int below
      // cannot cut anything off.
      if (w < 16 || h < 16 || w > 16384 || h > 16384) {
        throw std::invalid_argument("--size must be between 16x16 and 16384x16384");
      }
      o.width = static_cast<int>(w);
      o.height = static_cast<int>(h);
      // Width and height have defaults, so their values alone cannot tell whether the player asked
      // for a size; this flag can.
      o.sizeGiven = true;
    } else if (a == "--safe-area") {
      const std::string& v = value();
      std::vector<float> parts;
      size_t start = 0;
      // Cuts the text at its commas: "0,44,0,34" gives 0, 44, 0 and 34. The last part has no comma
      // after it, and that ends the loop. An empty part, as in "1,,2,3" or after a trailing comma,
      // reaches ParseNumber as empty text and throws.
      for (;;) {
        const size_t comma = v.find(',', start);
        const std::string part =
            v.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        parts.push_back(static_cast<float>(ParseNumber(a, part)));
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
      // The count must be settled before the parts are read by index below.
      if (parts.size() != 4)
        throw std::invalid_argument("--safe-area needs L,T,R,B in pixels, not \"" + v + "\"");
      for (float p : parts) {
        // No lower bound is needed, since ParseNumber lets no negative number through.
        if (p > 16384)
          throw std::invalid_argument("--safe-area margins must be at most 16384 pixels");
      }
      o.safeArea = {parts[0], parts[1], parts[2], parts[3]};
    } else if (a == "--data-dir") {
      o.dataDir = value();
    } else if (a == "--scene") {
      o.scene = value();
    } else if (a == "--input") {
      o.inputFile = value();
    } else if (a == "--events") {
      // Kept as a string rather than a path, because "-" stands for standard output.
      o.eventsFile = value();
    } else if (a == "--screenshot") {
      o.screenshots.push_back(ParseFrameFile(a, value()));
    } else if (a == "--dump") {
      o.dumps.push_back(ParseFrameFile(a, value()));
    } else if (a == "--assets") {
      o.assetDir = value();
    } else if (a == "--check-content") {
      o.checkContent = true;
    } else if (a == "--list-objects") {
      o.listObjects = true;
    } else if (a == "--watch") {
      o.watch = true;
    } else if (a == "--area") {
      o.area = value();
    } else if (a == "--record") {
      o.recordFile = value();
    } else if (a == "--verify") {
      o.verifyFile = value();
    } else if (a == "--replay") {
      o.replayFile = value();
    } else if (a == "--race") {
      o.raceFiles.emplace_back(value());
    } else if (a == "--date") {
      const std::string& v = value();
      o.date = DailyRun::ParseDate(v);
      // 0 is also what Options holds when no day was given, so letting it through would quietly
      // turn a mistyped day into the clock's day.
      if (o.date == 0)
        throw std::invalid_argument("--date needs a day as YYYY-MM-DD, not \"" + v + "\"");
    } else {
      throw std::invalid_argument("unknown option \"" + a + "\" (see --help)");
    }
  }
  // Checked after the loop, since either flag may come first on the line.
  if (o.watch && o.headless) {
    throw std::invalid_argument("--watch needs a window: leave out --headless");
  }
  if (o.verifyFile && (o.replayFile || o.recordFile))
    throw std::invalid_argument(
        "--verify plays a replay on its own: not with --replay or --record");
  return o;
}
