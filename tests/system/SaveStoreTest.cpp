/*
 * Checks how a record is kept as an encrypted file: the round trip, the byte layout, damaged and
 * cut files, wrong keys, writes that stop halfway, and agreement with the openssl command and the
 * save tool. The tests work mostly through the one shared Progress instance, which the fixture
 * wipes, together with its file, before each test. Put places chosen bytes where the store looks
 * for its file, FixedFile makes such bytes repeatable, and Read returns the decrypted text without
 * filling the instance. The data folder, the key and the write hook are global, so the fixture
 * sets or clears them around each test.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/store/AtomicFile.h"
#include "platform/store/Crypto.h"
#include "support/TestRuntime.h"
#include "system/SaveSingleton.h"

namespace game {

/// A saved record for the tests.
struct Progress final : SaveSingleton<Progress> {
  int best = 0;
  int plays = 0;
  // The member names become the JSON keys, so the JSON texts written out in the tests depend on
  // them.
  NLOHMANN_DEFINE_TYPE_INTRUSIVE_WITH_DEFAULT(Progress, best, plays)
};

}  // namespace game

// Stands outside any namespace, so its file name has no prefix, where game::Progress gives
// "game.Progress".
struct Plain final : SaveSingleton<Plain> {
  int value = 0;
  NLOHMANN_DEFINE_TYPE_INTRUSIVE_WITH_DEFAULT(Plain, value)
};

namespace {

using game::Progress;

// A type of its own, unrelated to SaveFileError, so that a test can tell the staged stop from an
// error of the store.
struct Crash {};

std::string Slurp(const std::filesystem::path& file) {
  return *miro::ReadWholeFile(file);
}

class SaveStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    miro::Log::SetConsoleEnabled(false);
    miro::DataDirectory::Set(dir.Root() / "data");
    // Set anew for each test, because some tests leave a different key behind.
    SaveSettings::SetEncryptKey("t4xnw2kz8rfp7jmq3ydb6vuel5gs9ohc");
    Progress::Instance()->Reset();
    Progress::Instance()->Delete();
    // Delete is reached through Instance(), which makes an instance again. This second Reset
    // removes it, so a test starts with neither a file nor an instance.
    Progress::Instance()->Reset();
  }
  void TearDown() override {
    // Cleared here as well as in the crash test, since a failed assertion there could leave the
    // hook in place and stop the writes of later tests.
    miro::SetWriteStepHook(nullptr);
    miro::DataDirectory::Set({});
  }

  /// A save file made with a fixed vector, so that damaging it gives the same result each run.
  std::string FixedFile(const std::string& json, const std::string& iv = "0123456789abcdef") {
    // The vector's text is used directly as its bytes, so it has to be 16 characters long, one AES
    // block.
    const miro::Bytes cipher = miro::AesCbcEncrypt(miro::ToBytes(SaveSettings::EncryptKey()),
                                                   miro::ToBytes(iv), miro::ToBytes(json));
    return SaveFile::Pack({iv, miro::Base64Encode(cipher)});
  }
  void Put(const std::string& bytes) {
    std::ofstream(Progress::GetLoadFilePath(), std::ios::binary) << bytes;
  }
  // Uses the callback form of Load, which hands over the decrypted text as it is, so text that is
  // no longer valid JSON can be examined too. Without a file the result is empty.
  std::string Read() {
    std::string json;
    Progress::Instance()->Load([&](const std::string& j) { json = j; });
    return json;
  }

  testing_support::TempAssets dir;
};

TEST_F(SaveStoreTest, TheFileIsNamedAfterTheRecordInItsFolder) {
  EXPECT_EQ(Progress::GetLoadFilePath(),
            (dir.Root() / "data" / "SaveData" / "game.Progress.bytes").string());
  EXPECT_EQ(Plain::FileName(), "Plain");
  EXPECT_TRUE(std::filesystem::is_directory(dir.Root() / "data" / "SaveData"));
}

TEST_F(SaveStoreTest, DirectoryHelpersMakeFoldersOnceAndListFilesBelow) {
  const auto folder = dir.Root() / "a" / "b";
  EXPECT_EQ(DirectoryUtility::SafeCreateDirectory(folder), folder);
  // An empty result means that nothing was made, which is how a caller tells a new folder from an
  // old one.
  EXPECT_EQ(DirectoryUtility::SafeCreateDirectory(folder), std::nullopt);  // already there
  dir.Write("a/one.txt", "1");
  dir.Write("a/b/two.txt", "2");
  // The search goes down into subfolders, lists files but not the folders themselves, and gives
  // them in path order.
  EXPECT_EQ(DirectoryUtility::GetFileNamesInPath(dir.Root() / "a"),
            (std::vector<std::filesystem::path>{dir.Root() / "a" / "b" / "two.txt",
                                                dir.Root() / "a" / "one.txt"}));
}

TEST_F(SaveStoreTest, ARecordRoundTrips) {
  Progress::Instance()->best = 42;
  Progress::Instance()->plays = 3;
  Progress::Instance()->Save();
  // Drops the values in memory, so that the 42 and 3 below can only come from the file.
  Progress::Instance()->Reset();
  EXPECT_EQ(Progress::Instance()->best, 0);  // a fresh default, not read from the file
  miro::LogCapture log;
  EXPECT_TRUE(Progress::Instance()->Load());
  EXPECT_EQ(Progress::Instance()->best, 42);
  EXPECT_EQ(Progress::Instance()->plays, 3);
  EXPECT_EQ(log.Count(miro::LogLevel::Info, "game.Progressの読み込み成功"), 1);
  // The clear text is not logged unless the developer setting is on.
  EXPECT_EQ(log.Count(miro::LogLevel::Info, "[Decrypt]json:"), 0);
  // The setting is global, so it is switched on for one call and off again at once.
  SaveSettings::SetLogJson(true);
  Progress::Instance()->Load();
  SaveSettings::SetLogJson(false);
  EXPECT_EQ(log.Count(miro::LogLevel::Info, "[Decrypt]json:{\"best\":42,\"plays\":3}"), 1);
}

TEST_F(SaveStoreTest, NeitherTheClearTextNorTheCipherTextIsLoggedUnlessAsked) {
  miro::LogCapture log;
  Progress::Instance()->best = 7;
  Progress::Instance()->Save();
  EXPECT_EQ(log.Count(miro::LogLevel::Info, "[Encrypt]json:"), 0);
  EXPECT_EQ(log.Count(miro::LogLevel::Info, "[Encrypt]base64:"), 0);
  SaveSettings::SetLogJson(true);
  Progress::Instance()->Save();
  SaveSettings::SetLogJson(false);
  EXPECT_EQ(log.Count(miro::LogLevel::Info, "[Encrypt]json:{\"best\":7,\"plays\":0}"), 1);
  EXPECT_EQ(log.Count(miro::LogLevel::Info, "[Encrypt]base64:"), 1);
}

TEST_F(SaveStoreTest, TwoSavesOfOneJsonDifferAndBothLoad) {
  Progress::Instance();
  Progress::Instance()->Save("{\"best\":1}");
  const std::string first = Slurp(Progress::GetLoadFilePath());
  EXPECT_EQ(Read(), "{\"best\":1}");
  Progress::Instance()->Save("{\"best\":1}");
  const std::string second = Slurp(Progress::GetLoadFilePath());
  // Each save draws a new vector, so equal text gives different files. Putting the first file back
  // shows that the vector is read from the file and not remembered from the last save.
  EXPECT_NE(first, second);
  EXPECT_EQ(Read(), "{\"best\":1}");
  Put(first);
  EXPECT_EQ(Read(), "{\"best\":1}");
}

TEST_F(SaveStoreTest, TheFileOfAnEmptyRecordIs48Bytes) {
  Progress::Instance();
  Progress::Instance()->Save("{}");
  const std::string bytes = Slurp(Progress::GetLoadFilePath());
  // 4 bytes of length, 16 of vector, 4 of length and 24 of Base64 make 48. The two characters of
  // "{}" are padded to one block of 16 bytes, and 16 bytes take 24 characters in Base64.
  ASSERT_EQ(bytes.size(), 48u);
  // Lengths are stored low byte first: 0x10 is 16 for the vector, 0x18 is 24 for the Base64. The
  // explicit size 4 is needed because the text holds zero bytes, which would end it early.
  EXPECT_EQ(bytes.substr(0, 4), std::string("\x10\0\0\0", 4));
  EXPECT_EQ(bytes.substr(20, 4), std::string("\x18\0\0\0", 4));
  for (char c : bytes.substr(4, 16)) {
    EXPECT_NE(SaveFile::PASSWORLD_CHARS.find(c), std::string_view::npos) << c;
  }
}

TEST_F(SaveStoreTest, OtherToolsReadOurFiles) {
  // OpenSSL's own command line tool decrypts the Base64 text with the key and the vector text.
  Progress::Instance();
  Progress::Instance()->Save("{\"best\":77}");
  const SaveFile::Encrypted parts =
      SaveFile::Unpack(Slurp(Progress::GetLoadFilePath()), Progress::GetLoadFilePath());
  // The command takes the key and the vector in hex. Bytes below 16 get a leading zero so that
  // each gives two digits, and unsigned char keeps bytes above 127 from turning negative.
  auto hex = [](const std::string& s) {
    std::ostringstream o;
    for (unsigned char c : s) o << std::hex << (c < 16 ? "0" : "") << static_cast<int>(c);
    return o.str();
  };
  const auto b64 = dir.Root() / "text.b64";
  std::ofstream(b64) << parts.base64 << "\n";
  // The -A option expects the Base64 on a single line. Error output is joined to the normal
  // output, so if the command fails, its reason appears in the comparison.
  const std::string command = "openssl enc -d -aes-256-cbc -base64 -A -K " +
                              hex(SaveSettings::EncryptKey()) + " -iv " + hex(parts.iv) + " -in " +
                              b64.string() + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buffer[256] = {};
  const size_t n = fread(buffer, 1, sizeof buffer - 1, pipe);
  pclose(pipe);
  EXPECT_EQ(std::string(buffer, n), "{\"best\":77}");
}

TEST_F(SaveStoreTest, FilesWrittenBeforeAndByOpenSslRead) {
  // A file that the game wrote with the default key when its crypto was OpenSSL's (miro-save
  // write), and one the openssl command line encrypts now: both read as the same record.
  const std::string json = "{\"best\":12345,\"plays\":67}";
  const std::string iv = "ZMQzKQ8RDZWeCwD7";
  const std::string before = "B7OYxnS2WEVmMVh+kZIJ+XcjMQSfSH87cN2H7HGgYKE=";
  auto hex = [](const std::string& s) {
    std::ostringstream o;
    for (unsigned char c : s) o << std::hex << (c < 16 ? "0" : "") << static_cast<int>(c);
    return o.str();
  };
  const auto clear = dir.Root() / "clear.json";
  // No newline is added, because it would be encrypted along with the text and change the result.
  std::ofstream(clear) << json;
  const std::string command = "openssl enc -aes-256-cbc -base64 -A -K " +
                              hex(SaveSettings::EncryptKey()) + " -iv " + hex(iv) + " -in " +
                              clear.string() + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buffer[256] = {};
  const size_t n = fread(buffer, 1, sizeof buffer - 1, pipe);
  pclose(pipe);
  const std::string byOpenSsl(buffer, n);
  EXPECT_EQ(byOpenSsl, before) << "the same key and vector give the same bytes";
  for (const std::string& base64 : {before, byOpenSsl}) {
    Put(SaveFile::Pack({iv, base64}));
    EXPECT_EQ(Read(), json) << base64;
    EXPECT_TRUE(Progress::Instance()->Load());
    EXPECT_EQ(Progress::Instance()->best, 12345);
    EXPECT_EQ(Progress::Instance()->plays, 67);
  }
  // And what the game writes now with that vector is what it wrote before, byte for byte.
  EXPECT_EQ(FixedFile(json, iv), SaveFile::Pack({iv, before}));
}

TEST_F(SaveStoreTest, SaveWithoutAnInstanceWritesNothing) {
  // A local record is not the shared instance, and SetUp has left none, so this Save has nothing
  // to write for.
  Progress record;
  record.Save("{\"best\":5}");
  EXPECT_FALSE(std::filesystem::exists(Progress::GetLoadFilePath()));
}

TEST_F(SaveStoreTest, LoadWithACallbackLeavesTheInstance) {
  Progress::Instance()->best = 9;
  Progress::Instance()->Save("{\"best\":1}");
  std::string seen;
  EXPECT_TRUE(Progress::Instance()->Load([&](const std::string& j) { seen = j; }));
  EXPECT_EQ(seen, "{\"best\":1}");
  EXPECT_EQ(Progress::Instance()->best, 9);
}

TEST_F(SaveStoreTest, MissingFileAndNonRecordJson) {
  // A missing file is an ordinary answer of false, not an exception, unlike a file that is there
  // but damaged.
  EXPECT_FALSE(Progress::Instance()->Load());
  Progress::Instance()->Delete();  // nothing to delete: nothing happens
  Progress::Instance()->best = 4;
  // An array is valid JSON but not a record: it decrypts well, Load answers false, and the
  // instance keeps its 4.
  Progress::Instance()->Save("[1,2,3]");
  miro::LogCapture log;
  EXPECT_FALSE(Progress::Instance()->Load());
  EXPECT_EQ(log.Count(miro::LogLevel::Info, "game.Progressの読み込み失敗"), 1);
  EXPECT_EQ(Progress::Instance()->best, 4);
  Progress::Instance()->Delete();
  EXPECT_FALSE(std::filesystem::exists(Progress::GetLoadFilePath()));
}

TEST_F(SaveStoreTest, AChangedVectorChangesTheFirstBlockOnly) {
  const std::string json = "{\"best\":123456,\"plays\":7890123}";  // three blocks
  std::string bytes = FixedFile(json);
  // Byte 4 is the first of the vector, just after its length. In CBC the vector is XORed onto the
  // first block after decryption, so this one bit turns '{' into 'z' and leaves the other
  // characters alone.
  bytes[4] ^= 0x01;  // '0' becomes '1' in the vector text
  Put(bytes);
  const std::string seen = Read();
  ASSERT_EQ(seen.size(), json.size());
  EXPECT_NE(seen[0], json[0]);
  EXPECT_EQ(seen.substr(1), json.substr(1));
}

TEST_F(SaveStoreTest, TheKeyMustBe32Bytes) {
  Progress::Instance();
  SaveSettings::SetEncryptKey("too-short-key");
  try {
    Progress::Instance()->Save();
    FAIL();
  } catch (const SaveFileError& e) {
    EXPECT_NE(std::string(e.what()).find("32 bytes"), std::string::npos) << e.what();
  }
  // The key is refused before the file is touched, so not even an empty one is left.
  EXPECT_FALSE(std::filesystem::exists(Progress::GetLoadFilePath()));
}

TEST_F(SaveStoreTest, EveryTruncationIsAnErrorAndChangesNothing) {
  const std::string good = FixedFile("{\"best\":31,\"plays\":2}");
  Progress::Instance()->best = 8;
  // Starts at length 0, since an empty file counts as damaged and not as missing.
  for (size_t length = 0; length < good.size(); ++length) {
    Put(good.substr(0, length));
    EXPECT_THROW(Progress::Instance()->Load(), SaveFileError) << length;
    EXPECT_EQ(Progress::Instance()->best, 8) << length;
  }
  // One byte too many is refused as well: the stored lengths have to account for the whole file.
  // The intact file afterwards shows that the errors came from the damage alone.
  Put(good + "x");
  EXPECT_THROW(Progress::Instance()->Load(), SaveFileError);
  Put(good);
  EXPECT_TRUE(Progress::Instance()->Load());
  EXPECT_EQ(Progress::Instance()->best, 31);
}

TEST_F(SaveStoreTest, FlippedBytesAreCaughtOrChangeTheVectorBlockOnly) {
  const std::string json = "{\"best\":31,\"plays\":2}";
  const std::string good = FixedFile(json);
  for (size_t at = 0; at < good.size(); ++at) {
    // 0x01 often turns one Base64 character into another valid one, while 0x80 takes it out of
    // ASCII, so both the decoding and the checks after it are reached.
    for (uint8_t mask : {0x01, 0x80}) {
      std::string bad = good;
      bad[at] = static_cast<char>(bad[at] ^ mask);
      Put(bad);
      // An earlier round may have loaded a changed record, so each round starts from a new
      // instance holding 8.
      Progress::Instance()->Reset();
      Progress::Instance()->best = 8;
      try {
        if (Progress::Instance()->Load()) {
          // CBC has no check of its own: a changed vector byte changes the same byte of the
          // first block, which may still read as a record.
          ASSERT_GE(at, 4u);
          ASSERT_LT(at, 20u);
        } else {
          EXPECT_EQ(Progress::Instance()->best, 8) << at;
        }
      } catch (const SaveFileError&) {
        EXPECT_EQ(Progress::Instance()->best, 8) << at;
      }
    }
  }
}

TEST_F(SaveStoreTest, BadBase64AWrongKeyAndARandomFileAreErrors) {
  std::string bytes = FixedFile("{\"best\":1}");
  // Byte 30 lies in the Base64 text, which begins at byte 24, and '*' is not in its alphabet.
  bytes[30] = '*';
  Put(bytes);
  EXPECT_THROW(Progress::Instance()->Load(), SaveFileError);

  Put(FixedFile("{\"best\":1,\"plays\":200000000}"));
  // This key has the required 32 bytes, so it passes the length check and the failure comes from
  // decrypting.
  SaveSettings::SetEncryptKey("another-key-of-thirty-two-bytes!");
  Progress::Instance()->best = 8;
  try {
    // A wrong key mostly shows as bad padding, which throws. The padding can also come out right
    // by chance and leave text that is no record, which gives false, so both results are accepted.
    EXPECT_FALSE(Progress::Instance()->Load());
  } catch (const SaveFileError& e) {
    EXPECT_NE(std::string(e.what()).find("game.Progress.bytes"), std::string::npos);
  }
  EXPECT_EQ(Progress::Instance()->best, 8);

  std::string noise;
  // A fixed seed and wrapping 32-bit arithmetic give the same 300 bytes each run, so a failure can
  // be repeated.
  uint32_t x = 12345;
  for (int i = 0; i < 300; ++i)
    noise.push_back(static_cast<char>((x = x * 1103515245 + 12345) >> 24));
  Put(noise);
  EXPECT_THROW(Progress::Instance()->Load(), SaveFileError);
}

class SaveCrashTest : public SaveStoreTest,
                      public ::testing::WithParamInterface<miro::WriteStep> {};

TEST_P(SaveCrashTest, ACrashLeavesTheOldSaveOrTheNew) {
  Progress::Instance()->best = 1;
  Progress::Instance()->Save();
  Progress::Instance()->best = 2;
  const miro::WriteStep at = GetParam();
  miro::SetWriteStepHook([at](miro::WriteStep step) {
    // Throwing from the hook leaves the write at exactly this step, with the files on disk as they
    // are at that moment.
    if (step == at) throw Crash{};
  });
  EXPECT_THROW(Progress::Instance()->Save(), Crash);
  miro::SetWriteStepHook(nullptr);
  Progress::Instance()->Reset();
  ASSERT_TRUE(Progress::Instance()->Load());
  // The rename is the point where the new save takes over. Stopped at any of the three steps
  // before it, the file still holds 1; stopped just after it, 2.
  EXPECT_EQ(Progress::Instance()->best, at == miro::WriteStep::AfterRename ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(Steps, SaveCrashTest,
                         ::testing::Values(miro::WriteStep::BeforeFlush,
                                           miro::WriteStep::AfterFlush,
                                           miro::WriteStep::BeforeRename,
                                           miro::WriteStep::AfterRename));

TEST_F(SaveStoreTest, TheToolReadsAndWritesSaveFiles) {
  const auto file = dir.Root() / "tool.bytes";
  const auto json = dir.Root() / "in.json";
  std::ofstream(json) << "{ \"best\": 5 }";
  const std::string tool = MIRO_SAVE_BINARY;
  ASSERT_EQ(std::system((tool + " write " + file.string() + " < " + json.string()).c_str()), 0);
  // The tool was run without --key, so its own key has to be the one that SetUp sets. The spaces
  // in the input are gone because the tool stores compact JSON.
  EXPECT_EQ(SaveFile::Read(file, SaveSettings::EncryptKey()), "{\"best\":5}");
  const auto out = dir.Root() / "out.txt";
  ASSERT_EQ(std::system((tool + " read " + file.string() + " > " + out.string()).c_str()), 0);
  EXPECT_EQ(Slurp(out), "{\"best\":5}\n");
  // Another key cannot read it, and says why without crashing.
  const int status = std::system((tool + " read " + file.string() +
                                  " --key 0123456789abcdef0123456789abcdef 2>/dev/null >/dev/null")
                                     .c_str());
  // Exit code 1 stands for a file that could not be read, 2 for a key that is not acceptable in
  // itself. WEXITSTATUS takes the code out of the status that std::system returns.
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(WEXITSTATUS(std::system(
                (tool + " read --key short " + file.string() + " 2>/dev/null").c_str())),
            2);
}

struct RefusedCase {
  const char* name;
  const char* json;
  const char* refused;  // the field named in the warning
  int best;             // what the record then holds
  int plays;
};

class RefusedValueTest : public SaveStoreTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedValueTest, AValueOfTheWrongTypeOrRangeIsRefusedNamedAndTheRestKept) {
  const RefusedCase c = GetParam();
  Progress::Instance()->Save(c.json);
  // No case expects -1, so the check on best shows that Load replaced the old value: a refused
  // field goes to its default 0 and does not keep what the instance held.
  Progress::Instance()->best = -1;
  miro::LogCapture log;
  ASSERT_TRUE(Progress::Instance()->Load());
  EXPECT_EQ(Progress::Instance()->best, c.best);
  EXPECT_EQ(Progress::Instance()->plays, c.plays);
  EXPECT_EQ(log.Count(miro::LogLevel::Warning,
                      std::string(": ") + c.refused + ": the value does not fit"),
            1)
      << (log.Entries().empty() ? "" : log.Entries()[0].message);
}

// A plain conversion would let several of these through with a wrong number: true as 1, 3.9 as 3,
// 4294967297 (2 to the 32nd, plus 1) as 1, and 18446744073709551615 as -1. The refused field has
// to read 0 instead, while the other keeps its value.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedValueTest,
    ::testing::Values(
        RefusedCase{"TrueForANumber", R"({"best":true,"plays":3})", "best", 0, 3},
        RefusedCase{"AFractionForAWholeNumber", R"({"best":3.9,"plays":3})", "best", 0, 3},
        RefusedCase{"PastThirtyTwoBits", R"({"best":4294967297,"plays":3})", "best", 0, 3},
        RefusedCase{"PastSixtyFourBits", R"({"best":18446744073709551615,"plays":3})", "best", 0,
                    3},
        RefusedCase{"AFractionTooLargeForAnyInteger", R"({"best":7,"plays":1e300})", "plays", 7, 0},
        RefusedCase{"AStringForANumber", R"({"best":"7","plays":3})", "best", 0, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SaveStoreTest, AnUnwritableDataFolderIsTheStoresOwnError) {
  dir.Write("blocker", "a file where the data folder should be");
  // A folder cannot be made below a regular file, so each operation fails at the file system and
  // must report it as SaveFileError.
  miro::DataDirectory::Set(dir.Root() / "blocker" / "data");
  Progress::Instance()->best = 3;
  EXPECT_THROW(Progress::Instance()->Save(), SaveFileError);
  EXPECT_THROW(Progress::Instance()->Load(), SaveFileError);
  EXPECT_THROW(Progress::Instance()->Delete(), SaveFileError);
}

TEST_F(SaveStoreTest, AFolderInPlaceOfTheFileIsNamedSo) {
  std::filesystem::create_directories(Progress::GetLoadFilePath());
  try {
    Progress::Instance()->Load();
    FAIL();
  } catch (const SaveFileError& e) {
    EXPECT_NE(std::string(e.what()).find("is a folder, not a file"), std::string::npos) << e.what();
  }
  EXPECT_THROW(Progress::Instance()->Save(), SaveFileError);
  // Removing a path would also remove an empty folder, so Delete has to check what stands there;
  // the last line shows that the folder is still in place.
  EXPECT_THROW(Progress::Instance()->Delete(), SaveFileError);
  EXPECT_TRUE(std::filesystem::is_directory(Progress::GetLoadFilePath()));
}

}  // namespace
