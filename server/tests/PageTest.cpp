// The public board page in a real browser: headless chromium loads it from the real server and
// its DOM, after the page's script ran, is what a visitor sees.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "RankFixture.h"

namespace rank::test {
namespace {

using namespace std::chrono_literals;

const char* kChromium = "/usr/bin/chromium";

class BoardPage : public RankTest {
 protected:
  // The page's DOM once its requests have settled, as chromium serialises it.
  std::string Dom(const std::string& pathAndQuery) {
    std::filesystem::path profile = dir_.Path() / ("chrome-" + std::to_string(++loads_));
    std::vector<std::string> argv{kChromium,
                                  "--headless",
                                  "--disable-gpu",
                                  "--no-first-run",
                                  "--disable-background-networking",
                                  "--disable-component-update",
                                  "--disable-sync",
                                  "--user-data-dir=" + profile.string(),
                                  "--virtual-time-budget=10000",
                                  "--dump-dom"};
    // Chromium's sandbox cannot start as root; anyone else keeps it.
    if (geteuid() == 0) argv.push_back("--no-sandbox");
    argv.push_back("http://127.0.0.1:" + std::to_string(Server().Port()) + pathAndQuery);
    std::filesystem::path dom = dir_.Path() / "dom.html";
    std::filesystem::remove(dom);
    ChildProcess chromium(argv, dir_.Path() / "chromium.log", dom);
    int status = chromium.Wait(90s);
    EXPECT_EQ(status, 0) << "chromium failed or timed out";
    std::ifstream in(dom);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // The names shown in one list of the page, top to bottom, with their ranks and scores.
  static std::vector<std::string> Rows(const std::string& dom, const std::string& listId) {
    auto start = dom.find("<ol id=\"" + listId + "\"");
    EXPECT_NE(start, std::string::npos) << listId;
    if (start == std::string::npos) return {};
    std::string list = dom.substr(start, dom.find("</ol>", start) - start);
    static const std::regex row(
        "<li class=\"entry[^\"]*\" data-rank=\"(\\d+)\"><span class=\"rank\">(\\d+)</span>"
        "<span class=\"name\">(.*?)</span><span class=\"score\">([0-9,]+)</span></li>");
    std::vector<std::string> rows;
    for (std::sregex_iterator it(list.begin(), list.end(), row), end; it != end; ++it) {
      rows.push_back((*it)[2].str() + " " + (*it)[3].str() + " " + (*it)[4].str());
    }
    return rows;
  }

  void SetUp() override {
    if (access(kChromium, X_OK) != 0) {
      GTEST_SKIP() << "chromium is not installed at " << kChromium
                   << " (tools/setup.sh installs it for these tests)";
    }
  }

  int loads_ = 0;
};

TEST_P(BoardPage, ShowsTheBoardInRankOrderWithNamesAsText) {
  Start();
  ASSERT_EQ(Submit(MakePlayer(1), "Aki", 1200).status, 200);
  ASSERT_EQ(Submit(MakePlayer(2), "<script>", 3400).status, 200);
  ASSERT_EQ(Submit(MakePlayer(3), "ミロ", 2300).status, 200);
  ASSERT_EQ(Submit(MakePlayer(4), "<b>bold</b>", 10).status, 200);
  ASSERT_EQ(Submit(MakePlayer(5), "Other board", 9999, 1).status, 200);

  std::string dom = Dom("/");
  EXPECT_EQ(Rows(dom, "top"),
            (std::vector<std::string>{"1 &lt;script&gt; 3,400", "2 ミロ 2,300", "3 Aki 1,200",
                                      "4 &lt;b&gt;bold&lt;/b&gt; 10"}))
      << dom;
  // The only script element is the page's own; the names stayed text.
  std::regex scriptTag("<script\\b");
  EXPECT_EQ(std::distance(std::sregex_iterator(dom.begin(), dom.end(), scriptTag),
                          std::sregex_iterator()),
            1);
  EXPECT_EQ(dom.find("<b>bold"), std::string::npos);

  EXPECT_EQ(Rows(Dom("/?board=1"), "top"), (std::vector<std::string>{"1 Other board 9,999"}));
}

TEST_P(BoardPage, FindsAPlayerByName) {
  Start();
  for (unsigned i = 0; i < 30; ++i) {
    ASSERT_EQ(Submit(MakePlayer(i), "runner" + std::to_string(i), 100 + i).status, 200);
  }
  ASSERT_EQ(Submit(MakePlayer(99), "Mio", 105).status, 200);
  std::string dom = Dom("/?find=Mio");
  // Mio ties runner5 at 105 and reached it later, so ranks just below it.
  EXPECT_EQ(Rows(dom, "found-list"), (std::vector<std::string>{"26 Mio 105"})) << dom;
  EXPECT_EQ(Rows(dom, "top").size(), 31u);
  EXPECT_EQ(Rows(Dom("/?find=Nobody"), "found-list"), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Stores, BoardPage, ::testing::Values("sqlite", "redis"), StoreName);

}  // namespace
}  // namespace rank::test
