/*
 * Turns list and dictionary wrappers into record JSON and back: a list as a "target" array, a
 * dictionary as "keys" and "values" arrays matched by position. Each case builds a wrapper or
 * starts from literal JSON, passes it through the record functions, then compares the text or the
 * rebuilt collection. Failed reads come in three kinds that must stay distinct: no result for text
 * that is not a record, an exception for a duplicate key, and a refused path, with the rest still
 * read, for a value of the wrong type or range.
 */
#include <gtest/gtest.h>

#include "platform/store/RecordJson.h"
#include "system/Serialization.h"

namespace {

using Dictionary = Serialization<std::string, int>;

/// A saved record that keeps its collections in wrappers, one of them two levels down.
struct Shelf {
  Dictionary counts;
  std::vector<Dictionary> pages;
  Serialization<std::string, Dictionary> rooms;
  Serialization<int> order;
  // A member absent from the JSON keeps its default instead of throwing, so a shelf holding
  // nothing but "counts" can still be read. A member left out of this list would be neither
  // written nor read.
  NLOHMANN_DEFINE_TYPE_INTRUSIVE_WITH_DEFAULT(Shelf, counts, pages, rooms, order)
};
struct House {
  Shelf shelf;
  NLOHMANN_DEFINE_TYPE_INTRUSIVE_WITH_DEFAULT(House, shelf)
};

Dictionary Of(std::map<std::string, int> pairs) {
  return Dictionary(std::make_shared<std::map<std::string, int>>(std::move(pairs)));
}

TEST(SerializationTest, ListWrapperSharesItsList) {
  auto list = std::make_shared<std::vector<int>>(std::vector<int>{1, 2});
  Serialization<int> wrapper(list);
  EXPECT_EQ(wrapper.ToList(), list);
  // Added after wrapping, yet the 3 appears in the JSON: the wrapper holds the caller's list, not
  // a copy taken at construction.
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
  // std::map iterates in key order, which fixes the text: robot is second in both arrays, so its 4
  // sits between 1 and 2.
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
  // Pairing stops at the shorter list: a takes 1, b takes 2, and c has no value, so it is missing
  // from the dictionary.
  auto read = miro::FromRecordJson<Dictionary>(R"({"keys":["a","b","c"],"values":[1,2]})");
  ASSERT_TRUE(read);
  EXPECT_EQ(*read->ToDictionary(), (std::map<std::string, int>{{"a", 1}, {"b", 2}}));
  EXPECT_EQ(read->Keys().size(), 3u);  // what was read stays
  auto fewerKeys = miro::FromRecordJson<Dictionary>(R"({"keys":["a"],"values":[1,2,3]})");
  EXPECT_EQ(fewerKeys->ToDictionary()->size(), 1u);
}

TEST(SerializationTest, ADuplicateKeyFailsTheRead) {
  // The read itself throws, before anyone asks for the dictionary.
  EXPECT_THROW(miro::FromRecordJson<Dictionary>(R"({"keys":["a","a"],"values":[1,2]})"),
               std::invalid_argument);
}

TEST(SerializationTest, WrappersInsideRecordsRoundTripAtAnyDepth) {
  House house;
  house.shelf.counts = Of({{"red", 3}, {"blue", 1}});
  house.shelf.pages = {Of({{"a", 1}}), Of({}), Of({{"b", 2}, {"c", 3}})};
  house.shelf.rooms =
      Serialization<std::string, Dictionary>(std::make_shared<std::map<std::string, Dictionary>>(
          std::map<std::string, Dictionary>{{"hall", Of({{"lamp", 2}})}, {"attic", Of({})}}));
  house.shelf.order =
      Serialization<int>(std::make_shared<std::vector<int>>(std::vector<int>{3, 1, 2}));
  // Only the whole document has its hooks called by the serializer: the wrappers inside must
  // still write what they wrap.
  const std::string json = miro::ToRecordJson(house);
  // The pairs were given as red 3, blue 1; the map sorts them, so blue and its 1 come first in
  // both arrays.
  EXPECT_NE(json.find(R"("counts":{"keys":["blue","red"],"values":[1,3]})"), std::string::npos)
      << json;
  auto read = miro::FromRecordJson<House>(json);
  ASSERT_TRUE(read);
  const Shelf& shelf = read->shelf;
  EXPECT_EQ(*shelf.counts.ToDictionary(), (std::map<std::string, int>{{"blue", 1}, {"red", 3}}));
  ASSERT_EQ(shelf.pages.size(), 3u);
  EXPECT_EQ(*shelf.pages[0].ToDictionary(), (std::map<std::string, int>{{"a", 1}}));
  EXPECT_TRUE(shelf.pages[1].ToDictionary()->empty());
  EXPECT_EQ(*shelf.pages[2].ToDictionary(), (std::map<std::string, int>{{"b", 2}, {"c", 3}}));
  const auto rooms = shelf.rooms.ToDictionary();
  ASSERT_EQ(rooms->size(), 2u);
  EXPECT_EQ(*rooms->at("hall").ToDictionary(), (std::map<std::string, int>{{"lamp", 2}}));
  EXPECT_TRUE(rooms->at("attic").ToDictionary()->empty());
  // Unlike dictionary keys, list items keep the order they were given in.
  EXPECT_EQ(*shelf.order.ToList(), (std::vector<int>{3, 1, 2}));
  // Written again, the record reads the same.
  EXPECT_EQ(miro::ToRecordJson(*read), json);
}

TEST(SerializationTest, ADuplicateKeyInsideARecordFailsTheRead) {
  EXPECT_THROW(
      miro::FromRecordJson<House>(R"({"shelf":{"counts":{"keys":["a","a"],"values":[1,2]}}})"),
      std::invalid_argument);
}

TEST(SerializationTest, WhatIsNotARecordReadsAsNone) {
  // Three inputs that give no record: valid JSON that is not an object, text cut off after a key,
  // and balanced arrays nested 200 deep.
  EXPECT_FALSE(miro::FromRecordJson<Dictionary>("[1,2]"));
  EXPECT_FALSE(miro::FromRecordJson<Dictionary>("{\"keys\":"));
  EXPECT_FALSE(miro::FromRecordJson<Dictionary>(std::string(200, '[') + std::string(200, ']')));
}

TEST(SerializationTest, AListOfTheWrongTypeIsRefusedAndTheRestRead) {
  std::vector<std::string> refused;
  auto read = miro::FromRecordJson<Dictionary>(R"({"keys":[1],"values":[2]})", &refused);
  ASSERT_TRUE(read);
  EXPECT_EQ(refused, std::vector<std::string>{"keys"});
  // The number 1 is no string key, so the key list stays empty while the values keep their 2. With
  // no key to pair, the dictionary is empty too.
  EXPECT_TRUE(read->Keys().empty());
  EXPECT_EQ(read->Values(), std::vector<int>{2});
  EXPECT_TRUE(read->ToDictionary()->empty());
}

TEST(SerializationTest, ListValuesThatWouldChangeAreRefusedByPath) {
  std::vector<std::string> refused;
  // 4294967297 is 2^32 + 1 and would wrap to 1 in a 32-bit int. One bad item empties the whole
  // list, and the path names its zero-based index.
  auto list = miro::FromRecordJson<Serialization<int>>(R"({"target":[1,2,4294967297]})", &refused);
  ASSERT_TRUE(list);
  EXPECT_EQ(refused, std::vector<std::string>{"target[2]"});
  EXPECT_TRUE(list->ToList()->empty());
  auto floats = miro::FromRecordJson<Serialization<float>>(R"({"target":[0.1,1e39]})", &refused);
  ASSERT_TRUE(floats);
  // 1e39 is above the float maximum of about 3.4e38, while 0.1 passes although a float merely
  // rounds it. The vector is reused, so this also shows that each read replaces the earlier paths
  // instead of adding to them.
  EXPECT_EQ(refused, std::vector<std::string>{"target[1]"});
  auto good = miro::FromRecordJson<Serialization<float>>(R"({"target":[0.1,2,-3.4e38]})", &refused);
  ASSERT_TRUE(good);
  EXPECT_TRUE(refused.empty());
  EXPECT_EQ(good->ToList()->size(), 3u);
}

}  // namespace
