// The out-game screens meeting what other programs and older versions left in the data folder
// or the settings: a best score kept as text, names that cannot be sent, rows of the local board
// another program wrote, a board that cannot be written, a makers' page address that is no web
// address.
#include <sqlite3.h>
#include <unistd.h>

#include "scenario/ScreensFixture.h"

namespace {

using nlohmann::json;
using screens_test::ScreensTest;

// Each case takes several passes: play to the result, find the ranking button, find the send
// button on the open board, then send. The last pass holds all the input, and its settings are the
// ones compared.
TEST_F(ScreensTest, AHighScoreKeptAsAWholeNumberOrTextCountsAndIsNeverLowered) {
  testing_support::TempAssets game;
  testing_support::WriteTestStages(
      game, testing_support::FlatArea("Start", {{"Item/Star", 10}, {"Item/Star", 14}}),
      {{testing_support::Abyss()}});
  const std::string run = "--assets " + game.Root().string();
  const std::string root = "KaloUIScreenManager/screenRoot/";
  const struct {
    // The setting as it stands in the store, an object with its type as the key, such as {"int":
    // 5000}.
    json stored;
    // The first four cases all read as 5000, which 20 does not beat. 7 is beaten, and a text that
    // is no number cannot hold a best, so there 20 counts as one.
    bool best;  // the run's score (20) beats it
  } cases[] = {{{{"int", 5000}}, false},     {{{"string", "5000"}}, false},
               {{{"string", "5e3"}}, false}, {{{"float", 5000}}, false},
               {{{"int", 7}}, true},         {{{"string", "not a score"}}, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.dump());
    seed = json{{"values", {{"HighScore", c.stored}}}}.dump();
    // The seed changes with the case, so the input starts again as well; frames measured with
    // another best may not fit.
    script.clear();
    std::map<uint64_t, json> dumps{{20, {}}};
    Play(21, &dumps, run);
    Tap(dumps[20], root + "TitleUIScreen/SafeArea/TapToStart", 40);
    auto events = Play(3000, nullptr, run);
    const uint64_t shown = FirstFrame(events, "screen", "name", "ResultUIScreen");
    ASSERT_GT(shown, 0u);
    EXPECT_EQ(Ranking(events, "open").size(), c.best ? 1u : 0u) << "the board opens for a best";
    int warned = 0;
    for (const json& e : OfType(events, "log")) {
      // The comparison adds 1 for a matching warning and 0 for any other log line.
      warned += e["level"] == "warning" &&
                e["message"].get<std::string>().starts_with("HighScore holds the text");
    }
    // Only "not a score" expects a warning: "5000" and "5e3" are texts but read as numbers, and 7
    // is a best but no text.
    EXPECT_EQ(warned, c.stored.contains("string") && c.best ? 1 : 0);
    // The run sent all the same, from the result's ranking button.
    dumps = {{shown + 10, {}}};
    Play(shown + 11, &dumps, run);
    // The tap comes soon after the result shows, so the board is opened by the button whether or
    // not the score is a best.
    Tap(dumps[shown + 10], root + "ResultUIScreen/SafeArea/RankingButton", shown + 20);
    dumps = {{shown + 40, {}}};
    Play(shown + 41, &dumps, run);
    Add({{"frame", shown + 50}, {"text", "Miro"}});
    Tap(dumps[shown + 40], "RankingBoard/Panel/SafeArea/Frame/Entry/SendButton", shown + 60);
    events = Play(shown + 300, nullptr, run);
    // Sending does not depend on a new best; a score of 20 goes to the board even under a best of
    // 5000.
    ASSERT_EQ(Ranking(events, "sent").size(), 1u);
    const json kept = Settings()["values"]["HighScore"];
    if (c.best) {
      // A new best is written as a float whatever type was there before, so the int 7 and the
      // unreadable text both become {"float": 20}.
      EXPECT_EQ(kept, (json{{"float", 20}}));
    } else {
      // The type is compared along with the value: "5e3" has to stay that text and not turn into
      // the float 5000.
      EXPECT_EQ(kept, c.stored) << "a better best is left as it was";
    }
  }
}

TEST_F(ScreensTest, ANameThatCannotBeSentSaysWhyAndTheLimitCountsComposedCharacters) {
  testing_support::TempAssets game;
  testing_support::WriteTestStages(game, testing_support::FlatArea("Start", {{"Item/Star", 10}}),
                                   {{testing_support::Abyss()}});
  const std::string run = "--assets " + game.Root().string();
  std::map<uint64_t, json> dumps{{20, {}}};
  Play(21, &dumps, run);
  Tap(dumps[20], "KaloUIScreenManager/screenRoot/TitleUIScreen/SafeArea/TapToStart", 40);
  const auto events = Play(3000, nullptr, run);
  ASSERT_EQ(Ranking(events, "open").size(), 1u);
  const uint64_t opened = Ranking(events, "open")[0]["frame"];
  // The input up to the open board, from which every case starts again with its own name.
  const std::string base = script;
  std::string accents;
  for (int i = 0; i < 17; ++i) accents += "e\u0301";  // 17 characters, 34 code points
  std::string sixteen;                                // as sent: composed
  for (int i = 0; i < 16; ++i) sixteen += "\u00E9";
  const struct {
    // What is typed, how the field must begin, and the hint expected. The accents' hint only
    // labels the trace, since that name is sent and its hint is not compared.
    std::string typed, shown, hint;
  } cases[] = {
      {"\u202Eabc", "\uFFFDabc", "The name holds an invisible character."},
      {"a\u200Bb", "a\uFFFDb", "The name holds an invisible character."},
      {"ab\u0085", "ab\uFFFD", "The name holds a control character or a line break."},
      {"   ", "   ", "The name is empty."},
      {accents, sixteen, "Your name: 1 to 16 characters"},
  };
  const std::string entry = "RankingBoard/Panel/SafeArea/Frame/Entry/";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hint);
    script = base;
    Add({{"frame", opened + 10}, {"text", c.typed}});
    Add({{"frame", opened + 20}, {"key", "Return"}});
    // Ten frames after Return, which sends as the button does, the hint has had time to change.
    dumps = {{opened + 30, {}}};
    const auto sent = Play(opened + 40, &dumps, run);
    const json* field = At(dumps[opened + 30], entry + "NameField/NameText");
    const json* hint = At(dumps[opened + 30], entry + "NameHint");
    ASSERT_TRUE(field && hint);
    EXPECT_TRUE((*field)["text"].get<std::string>().starts_with(c.shown)) << (*field)["text"];
    // The raw direction mark must not be left anywhere in the field, not even after the part
    // compared above, or it would turn the text drawn after it.
    EXPECT_EQ((*field)["text"].get<std::string>().find("\u202E"), std::string::npos);
    if (c.typed == accents) {
      ASSERT_EQ(Ranking(sent, "send").size(), 1u) << "sixteen characters go";
      // Seventeen accented letters were typed and sixteen go out, each composed to one code point.
      // Counting code points before composing would have stopped after eight letters, at 16 of the
      // 34.
      EXPECT_EQ(Ranking(sent, "send")[0]["name"], sixteen);
    } else {
      EXPECT_EQ((*hint)["text"], c.hint);
      EXPECT_TRUE(Ranking(sent, "send").empty());
    }
  }
}

TEST_F(ScreensTest, TheLocalBoardLeavesOutRowsAnotherProgramWroteThatCannotBeShown) {
  // ranking.db as another program left it, put in the data folder before every pass.
  prepareData = [](const std::filesystem::path& data) {
    sqlite3* db = nullptr;
    // A failed ASSERT in here leaves only this lambda, not the test, but it still marks the test
    // as failed.
    ASSERT_EQ(sqlite3_open((data / "ranking.db").c_str(), &db), SQLITE_OK);
    // SQLite keeps a value that does not fit an INTEGER column as it is, so 'lots' stays text and
    // 2.5 a fraction. char(8238) is U+202E, the mark that reverses the text after it.
    const std::string rows =
        "CREATE TABLE scores (board INTEGER NOT NULL, name TEXT NOT NULL, score INTEGER NOT NULL,"
        " reached INTEGER NOT NULL, PRIMARY KEY (board, name));"
        "INSERT INTO scores VALUES (0, 'Miro', 900, 1), (0, 'text', 'lots', 2),"
        " (0, 'minus', -5, 3), (0, '" +
        std::string(100000, 'a') +
        "', 800, 4), (0, 'evil' || char(8238), 700, 5),"
        " (0, 'big', 100000001, 6), (0, 'half', 2.5, 7), (0, 'Ok', 100, 8);";
    ASSERT_EQ(sqlite3_exec(db, rows.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    // Closed before the game starts, so no handle of the test is left on the file.
    sqlite3_close(db);
  };
  std::map<uint64_t, json> dumps{{20, {}}};
  Play(21, &dumps);
  Tap(dumps[20], "KaloUIScreenManager/screenRoot/TitleUIScreen/SafeArea/RankingButton", 30);
  dumps = {{60, {}}};
  Play(61, &dumps);
  const json* list = At(dumps[60], "RankingBoard/Panel/SafeArea/Frame/ListViewport/ListContent");
  ASSERT_TRUE(list);
  std::vector<std::string> shown;
  for (const json& row : (*list)["children"]) {
    // The list can hold rows that are not in use; they are inactive and not on the screen.
    if (!row["active"].get<bool>()) continue;
    // A row's children are its rank, name and score, in that order, giving "1 Miro 900".
    shown.push_back(row["children"][0]["text"].get<std::string>() + " " +
                    row["children"][1]["text"].get<std::string>() + " " +
                    row["children"][2]["text"].get<std::string>());
  }
  // Six of the eight rows are gone, and the ranks run on without gaps: 'big' would have come first
  // by its score, yet Miro is 1.
  EXPECT_EQ(shown, (std::vector<std::string>{"1 Miro 900", "2 Ok 100"}));
}

TEST_F(ScreensTest, AReadOnlyBoardIsShownAndASendSaysWhyItWasNotKept) {
  // The game runs as an ordinary user ("nobody"): root writes to any file, and a player's game
  // never runs as root. The board another run left, in write-ahead mode as the game keeps it.
  testing_support::TempAssets game;
  testing_support::WriteTestStages(game, testing_support::FlatArea("Start", {{"Item/Star", 10}}),
                                   {{testing_support::Abyss()}});
  const std::string run = "--assets " + game.Root().string();
  constexpr uid_t kNobody = 65534;
  // Giving a folder to another user needs root's rights, so the test itself has to run as root and
  // stops here otherwise.
  ASSERT_EQ(chown(dir.Root().c_str(), kNobody, kNobody), 0);  // the event log and the dumps
  // The command put before the game's own. Clearing the groups matters too, as rights left over
  // from root's groups could still open a way to write.
  runAs = "setpriv --reuid=" + std::to_string(kNobody) + " --regid=" + std::to_string(kNobody) +
          " --clear-groups";
  // Write-ahead mode is stored in the database file, so it still holds when the game opens it.
  // Such a database normally needs two helper files beside it, which is why the folder's rights
  // matter.
  const std::string rows =
      "PRAGMA journal_mode=WAL;"
      "CREATE TABLE scores (board INTEGER NOT NULL, name TEXT NOT NULL,"
      " score INTEGER NOT NULL, reached INTEGER NOT NULL,"
      " PRIMARY KEY (board, name));"
      "INSERT INTO scores VALUES (0, 'Kalo', 900, 1), (0, 'Miro', 5, 2);";
  const struct {
    const char* what;
    bool folderToo;  // the data folder cannot be written either (no log can be made beside it)
  } cases[] = {{"a read-only file", false}, {"a read-only folder", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    script.clear();
    prepareData = [&](const std::filesystem::path& data) {
      sqlite3* db = nullptr;
      ASSERT_EQ(sqlite3_open((data / "ranking.db").c_str(), &db), SQLITE_OK);
      ASSERT_EQ(sqlite3_exec(db, rows.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
      sqlite3_close(db);
      // Set after the close, when SQLite has finished writing. The file still belongs to the
      // test's user, so the game's user can neither write it nor change its mode.
      std::filesystem::permissions(data / "ranking.db", std::filesystem::perms(0444));
      if (c.folderToo) {
        // Others may list and enter the folder but create nothing in it, and it is not handed to
        // the game's user.
        std::filesystem::permissions(data, std::filesystem::perms(0555));
      } else {
        ASSERT_EQ(chown(data.c_str(), kNobody, kNobody), 0);
      }
    };
    std::map<uint64_t, json> dumps{{20, {}}};
    Play(21, &dumps, run);
    Tap(dumps[20], "KaloUIScreenManager/screenRoot/TitleUIScreen/SafeArea/TapToStart", 40);
    auto events = Play(3000, nullptr, run);
    ASSERT_EQ(Ranking(events, "open").size(), 1u) << "the board opens for a first best";
    const uint64_t opened = Ranking(events, "open")[0]["frame"];
    dumps = {{opened + 5, {}}};
    Play(opened + 6, &dumps, run);
    // The board opened shows its rows.
    const std::string frame = "RankingBoard/Panel/SafeArea/Frame/";
    const json* list = At(dumps[opened + 5], frame + "ListViewport/ListContent");
    ASSERT_TRUE(list);
    // The rows must be in view and not merely present in the tree behind a message.
    EXPECT_TRUE((*list)["shown"].get<bool>());
    std::vector<std::string> shown;
    for (const json& row : (*list)["children"]) {
      if (row["active"].get<bool>()) {
        shown.push_back(row["children"][1]["text"].get<std::string>() + " " +
                        row["children"][2]["text"].get<std::string>());
      }
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"Kalo 900", "Miro 5"}));
    // A send says why it was not kept, beside the name and on the board.
    Add({{"frame", opened + 10}, {"text", "Ana"}});
    Tap(dumps[opened + 5], frame + "Entry/SendButton", opened + 20);
    // The board answers on its own thread, so the dump is taken 180 frames after the tap and not
    // right behind it.
    dumps = {{opened + 200, {}}};
    events = Play(opened + 201, &dumps, run);
    const auto failed = Ranking(events, "failed");
    ASSERT_FALSE(failed.empty());
    // The last failure is compared, as there may be more than one.
    EXPECT_EQ(failed.back()["reason"], "read_only");
    EXPECT_TRUE(Ranking(events, "sent").empty());
    const std::string why = "The board on this device is read-only:\nit cannot keep the score.";
    const json* hint = At(dumps[opened + 200], frame + "Entry/NameHint");
    const json* status = At(dumps[opened + 200], frame + "Status");
    ASSERT_TRUE(hint && status);
    EXPECT_EQ((*hint)["text"], "Not sent. " + why);
    EXPECT_TRUE((*status)["shown"].get<bool>());
    EXPECT_EQ((*status)["text"], why);
  }
}

TEST_F(ScreensTest, TheMakersPageAddressIsCheckedAsABrowserWouldShowIt) {
  std::map<uint64_t, json> dumps{{20, {}}};
  Play(21, &dumps);
  Tap(dumps[20], "KaloUIScreenManager/screenRoot/TitleUIScreen/SafeArea/CreditButton", 10);
  dumps = {{30, {}}};
  Play(31, &dumps);
  Tap(dumps[30], "KaloUIScreenManager/screenRoot/CreditUIScreen/SafeArea/PageButton", 40);
  // 198 letters, then a three-byte character across the warning's 200 bytes.
  const std::string cut = "ftp://" + std::string(192, 'a') + "\u3042\u3042";
  // In the first refused address U+202E would make "gnp.exe" read as "exe.png"; in the second
  // U+200B hides inside the host's name. A scheme in capitals is fine and is opened as written. A
  // value that is no text falls back to the built-in address, with a warning.
  const struct {
    json stored;
    std::string opened;  // empty: refused
    std::string warning;
  } cases[] = {
      {{{"string", "HTTPS://example.org/Miro"}}, "HTTPS://example.org/Miro", ""},
      {{{"string", "Http://example.org/"}}, "Http://example.org/", ""},
      {{{"string", "https://example.org/\u202Egnp.exe"}}, "", "not a web address"},
      {{{"string", "https://exa\u200Bmple.org/"}}, "", "not a web address"},
      {{{"string", cut}}, "", "not a web address"},
      {{{"int", 5}}, "https://twitter.com/MiroRunGame", "credit.pageUrl is not text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.dump());
    seed = json{{"values", {{"credit.pageUrl", c.stored}}}}.dump();
    // The taps recorded above serve all the cases, and only the setting differs. The page button
    // is tapped at 40, so 50 frames are enough.
    const auto events = Play(50);
    std::vector<std::string> opened, warnings;
    for (const json& e : OfType(events, "log")) {
      const std::string m = e["message"];
      // "open url: " is 10 characters long, so the address starts at index 10.
      if (m.starts_with("open url: ")) opened.push_back(m.substr(10));
      // Warnings of any kind are gathered, so a good address must cause none at all and a bad one
      // exactly one.
      if (e["level"] == "warning") warnings.push_back(m);
    }
    EXPECT_EQ(opened,
              c.opened.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.opened});
    if (c.warning.empty()) {
      EXPECT_TRUE(warnings.empty());
    } else {
      ASSERT_EQ(warnings.size(), 1u);
      EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << warnings[0];
    }
    // The case with the int has no "string" key; value() then gives the empty default, which is
    // not equal to cut.
    if (c.stored.value("string", std::string()) == cut) {
      // Cut before the character that the 200 bytes end inside, not in it.
      EXPECT_TRUE(warnings.at(0).ends_with(cut.substr(0, 198) + "\"")) << warnings[0];
    }
  }
}

}  // namespace
