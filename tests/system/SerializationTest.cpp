#include "system/Serialization.h"

#include <gtest/gtest.h>

#include "platform/store/RecordJson.h"

namespace {

using Dictionary = Serialization<std::string, int>;

TEST(SerializationTest, ListWrapperSharesItsList) {
  auto list = std::make_shared<std::vector<int>>(std::vector<int>{1, 2});
  Serialization<int> wrapper(list);
  EXPECT_EQ(wrapper.ToList(), list);
  list->push_back(3);
  EXPECT_EQ(miro::ToRecordJson(wrapper), "{\"target\":[1,2,3]}");
  auto read = miro::FromRecordJson<Serialization<int>>("{\"target\":[4,5]}");
  ASSERT_TRUE(read);
  EXPECT_EQ(*read->ToList(), (std::vector<int>{4, 5}));
}

TEST(SerializationTest, DictionaryRoundTripsAsTwoLists) {
  auto dict = std::make_shared<std::map<std::string, int>>(
      std::map<std::string, int>{{"car", 1}, {"robot", 4}, {"train", 2}});
  Dictionary wrapper(dict);
  const std::string json = miro::ToRecordJson(wrapper);
  EXPECT_EQ(json, R"({"keys":["car","robot","train"],"values":[1,4,2]})");
  auto read = miro::FromRecordJson<Dictionary>(json);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read->ToDictionary(), *dict);
  EXPECT_NE(read->ToDictionary(), dict);  // a new dictionary
}

TEST(SerializationTest, EmptyDictionary) {
  Dictionary wrapper(std::make_shared<std::map<std::string, int>>());
  EXPECT_EQ(miro::ToRecordJson(wrapper), R"({"keys":[],"values":[]})");
  auto read = miro::FromRecordJson<Dictionary>(R"({"keys":[],"values":[]})");
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->ToDictionary()->empty());
}

TEST(SerializationTest, UnevenListsKeepTheSharedPairs) {
  auto read = miro::FromRecordJson<Dictionary>(R"({"keys":["a","b","c"],"values":[1,2]})");
  ASSERT_TRUE(read);
  EXPECT_EQ(*read->ToDictionary(), (std::map<std::string, int>{{"a", 1}, {"b", 2}}));
  EXPECT_EQ(read->Keys().size(), 3u);  // what was read stays
  auto fewerKeys = miro::FromRecordJson<Dictionary>(R"({"keys":["a"],"values":[1,2,3]})");
  EXPECT_EQ(fewerKeys->ToDictionary()->size(), 1u);
}

TEST(SerializationTest, ADuplicateKeyFailsTheRead) {
  EXPECT_THROW(miro::FromRecordJson<Dictionary>(R"({"keys":["a","a"],"values":[1,2]})"),
               std::invalid_argument);
}

TEST(SerializationTest, WhatIsNotARecordReadsAsNone) {
  EXPECT_FALSE(miro::FromRecordJson<Dictionary>("[1,2]"));
  EXPECT_FALSE(miro::FromRecordJson<Dictionary>("{\"keys\":"));
  EXPECT_FALSE(miro::FromRecordJson<Dictionary>(std::string(200, '[') + std::string(200, ']')));
}

TEST(SerializationTest, AListOfTheWrongTypeIsRefusedAndTheRestRead) {
  std::vector<std::string> refused;
  auto read = miro::FromRecordJson<Dictionary>(R"({"keys":[1],"values":[2]})", &refused);
  ASSERT_TRUE(read);
  EXPECT_EQ(refused, std::vector<std::string>{"keys"});
  EXPECT_TRUE(read->Keys().empty());
  EXPECT_EQ(read->Values(), std::vector<int>{2});
  EXPECT_TRUE(read->ToDictionary()->empty());
}

TEST(SerializationTest, ListValuesThatWouldChangeAreRefusedByPath) {
  std::vector<std::string> refused;
  auto list = miro::FromRecordJson<Serialization<int>>(R"({"target":[1,2,4294967297]})", &refused);
  ASSERT_TRUE(list);
  EXPECT_EQ(refused, std::vector<std::string>{"target[2]"});
  EXPECT_TRUE(list->ToList()->empty());
  auto floats = miro::FromRecordJson<Serialization<float>>(R"({"target":[0.1,1e39]})", &refused);
  ASSERT_TRUE(floats);
  EXPECT_EQ(refused, std::vector<std::string>{"target[1]"});
  auto good = miro::FromRecordJson<Serialization<float>>(R"({"target":[0.1,2,-3.4e38]})", &refused);
  ASSERT_TRUE(good);
  EXPECT_TRUE(refused.empty());
  EXPECT_EQ(good->ToList()->size(), 3u);
}

}  // namespace
