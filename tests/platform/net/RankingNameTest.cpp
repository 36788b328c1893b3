#include <gtest/gtest.h>

#include "platform/net/RankingName.h"

namespace {

TEST(RankingNameTest, AcceptsAndTrimsAsTheBoardsDo) {
  struct Case {
    std::string text;
    std::optional<std::string> name;
  } cases[] = {
      {"Miro", "Miro"},
      {"  ミロ  ", "ミロ"},
      {"\u3000ミロ\u3000", "ミロ"},    // ideographic spaces trimmed
      {"a b", "a b"},                  // inner spaces stay
      {"a \u3000\t b", std::nullopt},  // a tab is a control character
      {"a  \u3000 b", "a b"},          // a run of spaces is one space
      {"\u304B\u3099", "\u304C"},      // か + combining mark: が (NFC)
      {"\U0001F468\u200D\U0001F469\u200D\U0001F467",
       "\U0001F468\u200D\U0001F469\u200D\U0001F467"},  // joiners stay
      {"a\u200Bb", std::nullopt},                      // zero-width space
      {"\uE000", std::nullopt},                        // private use
      {"\u0378", std::nullopt},                        // unassigned
      {"1234567890123456", "1234567890123456"},        // 16 characters
      {"ああああああああああああああああ",
       "ああああああああああああああああ"},  // 16 kana, 48 bytes
      {"😀", "😀"},
      {"12345678901234567", std::nullopt},  // 17
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"a\nb", std::nullopt},
      {"a\tb", std::nullopt},
      {std::string("a\0b", 3), std::nullopt},
      {"a\u2028b", std::nullopt},  // line separator
      {"a\u202Eb", std::nullopt},  // right-to-left override
      {"\x7F", std::nullopt},
      {"\xC3", std::nullopt},              // cut short
      {"\xC0\xAF", std::nullopt},          // overlong
      {"\xED\xA0\x80", std::nullopt},      // a surrogate
      {"\xF4\x90\x80\x80", std::nullopt},  // past U+10FFFF
      {"\xFF", std::nullopt},
  };
  for (const Case& c : cases) {
    const miro::RankingNameCheck check = miro::CheckRankingName(c.text);
    EXPECT_EQ(check.name, c.name) << "for \"" << c.text << "\"";
    EXPECT_EQ(check.problem.empty(), c.name.has_value()) << c.text;
  }
}

TEST(RankingNameTest, BackspaceDropsOneWholeCharacter) {
  EXPECT_EQ(miro::DropLastCodePoint("ミロ"), "ミ");
  EXPECT_EQ(miro::DropLastCodePoint("a😀"), "a");
  EXPECT_EQ(miro::DropLastCodePoint("a"), "");
  EXPECT_EQ(miro::DropLastCodePoint(""), "");
  EXPECT_EQ(miro::Utf8Length("ミロab"), 4u);
  EXPECT_EQ(miro::Utf8Length("\xE3\x83"), std::nullopt);
}

}  // namespace
