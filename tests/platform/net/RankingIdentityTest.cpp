/*
 * Checks how a player's ranking id and secret are made, kept in the settings file and read back.
 * LoadRankingIdentity gets a settings store and a key: it returns the stored pair when the secret
 * opens under that key, and otherwise makes a new pair and says so in the remark. Each step opens
 * a new SettingsStore on the same file, so values pass between steps only through what was saved.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/net/RankingIdentity.h"
#include "platform/store/SettingsStore.h"
#include "support/TestRuntime.h"

namespace {

TEST(RankingIdentityTest, MadeOnceKeptSealedAndRemadeWhenItCannotBeRead) {
  testing_support::TempAssets dir;
  const auto file = dir.Root() / "settings.json";
  std::string remark;
  miro::RankingPlayer first;
  {
    miro::SettingsStore store(file);
    first = miro::LoadRankingIdentity(store, "key one", &remark);
    // Puts the pair on disk, where both the search of the raw text and the next store look for it.
    store.Save();
  }
  EXPECT_TRUE(miro::IsLowerHex(first.playerId, 32));
  EXPECT_TRUE(miro::IsLowerHex(first.secret, 64));
  EXPECT_EQ(remark, "a ranking id was made for this player");
  std::stringstream text;
  text << std::ifstream(file).rdbuf();
  EXPECT_NE(text.str().find(first.playerId), std::string::npos);
  EXPECT_EQ(text.str().find(first.secret), std::string::npos) << "the secret is stored in clear";

  {
    miro::SettingsStore store(file);
    // Cleared so that an empty remark afterwards shows that the second load had nothing to report.
    remark.clear();
    const auto again = miro::LoadRankingIdentity(store, "key one", &remark);
    EXPECT_EQ(again.playerId, first.playerId);
    EXPECT_EQ(again.secret, first.secret);
    EXPECT_TRUE(remark.empty());
  }
  // One case opens an intact secret with the wrong key; the other keeps the key but replaces the
  // first four characters of the sealed text, leaving its length as it was.
  for (const char* damage : {"other key", "tampered"}) {
    miro::SettingsStore store(file);
    std::string key = "key one";
    if (std::string(damage) == "other key")
      key = "key two";
    else
      store.SetString(miro::kRankingSecretKey,
                      "AAAA" + store.GetString(miro::kRankingSecretKey).substr(4));
    const auto remade = miro::LoadRankingIdentity(store, key, &remark);
    EXPECT_NE(remade.playerId, first.playerId) << damage;
    EXPECT_NE(remade.secret, first.secret) << damage;
    EXPECT_NE(remark.find("new ranking id"), std::string::npos) << damage;
  }
  EXPECT_NE(miro::RandomHex(16), miro::RandomHex(16));
}

TEST(RankingIdentityTest, AnIdentitySealedByAnEarlierBuildStillOpens) {
  // The settings of a player whose id was made when the game's crypto was OpenSSL's.
  testing_support::TempAssets dir;
  const auto file = dir.Root() / "settings.json";
  std::ofstream(file) << R"({"values": {
    "ranking.playerId": {"string": "61882d450b4f3460b63e211626f5eef2"},
    "ranking.secret": {"string": "aUbhDZG681qXvIrmnScADOQdaPu7QU52zuF/ojTtgIdlrHREf/MUmVALp0IrbIk9tZogtObpm4U+Od3Z/H1gCQuvhaeHNJspAm+gD62tO5GhrAAuNMgkv7cKOSJeF7lY"}}})";
  miro::SettingsStore store(file);
  std::string remark;
  // An identity that couldn't be opened would be replaced by a random one, so the exact matches
  // below show that the stored secret was really unsealed.
  const auto player = miro::LoadRankingIdentity(store, "a key made before", &remark);
  EXPECT_EQ(player.playerId, "61882d450b4f3460b63e211626f5eef2");
  EXPECT_EQ(player.secret, "407116fbca0b1864999a8ad887d56d05009a320576c11eb29438cab619bfbc2c");
  EXPECT_TRUE(remark.empty()) << remark;
}

}  // namespace
