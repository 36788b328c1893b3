/*
 * Checks AES-CBC, Base64 and the random index against published vectors, round trips and input
 * that must be refused. Refusals are expected as CryptoError, whether the fault lies in the key,
 * the vector, the data's length or its padding. Hex turns the vectors' text into bytes.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/store/Crypto.h"

namespace {

// Takes two digits at a time, so "0a1" gives the single byte 0x0a and the odd last digit is
// dropped. std::stoi throws if a pair does not start with a hex digit.
miro::Bytes Hex(const std::string& hex) {
  miro::Bytes out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

TEST(CryptoTest, AesCbcMatchesTheNistVectors) {
  // NIST SP 800-38A, F.2.5 CBC-AES256.Encrypt; PKCS7 then adds one whole block of padding.
  const auto key = Hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
  const auto iv = Hex("000102030405060708090a0b0c0d0e0f");
  const auto plain =
      Hex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
          "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
  const auto expected =
      Hex("f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
          "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b");
  const miro::Bytes cipher = miro::AesCbcEncrypt(key, iv, plain);
  // 64 bytes of text and 16 of padding; the assert also guards the range taken from the front
  // below.
  ASSERT_EQ(cipher.size(), 80u);
  EXPECT_EQ(miro::Bytes(cipher.begin(), cipher.begin() + 64), expected);
  EXPECT_EQ(miro::AesCbcDecrypt(key, iv, cipher), plain);
}

TEST(CryptoTest, AesRefusesBadKeysVectorsAndData) {
  const miro::Bytes key(32, 1);
  const miro::Bytes iv(16, 2);
  EXPECT_THROW(miro::AesCbcEncrypt(miro::Bytes(31, 1), iv, {}), miro::CryptoError);
  EXPECT_THROW(miro::AesCbcEncrypt(key, miro::Bytes(15, 2), {}), miro::CryptoError);
  EXPECT_THROW(miro::AesCbcDecrypt(key, iv, miro::Bytes(17, 0)), miro::CryptoError);
  // Padding adds at least one byte, so even empty text encrypts to a whole block and an empty
  // cipher cannot be genuine.
  EXPECT_THROW(miro::AesCbcDecrypt(key, iv, {}), miro::CryptoError);
  // The last block decrypts to a byte that is not valid padding.
  miro::Bytes lastBroken = miro::AesCbcEncrypt(key, iv, miro::ToBytes("0123456789abcdef"));
  // The text fills one block exactly, so the last block is all padding, and changing one bit of
  // its cipher scrambles the whole block. Key and vector are fixed, so the outcome is the same on
  // every run.
  lastBroken.back() ^= 0x01;
  EXPECT_THROW(miro::AesCbcDecrypt(key, iv, lastBroken), miro::CryptoError);
}

TEST(CryptoTest, Base64MatchesTheRfcVectors) {
  const std::pair<const char*, const char*> vectors[] = {{"", ""},
                                                         {"f", "Zg=="},
                                                         {"fo", "Zm8="},
                                                         {"foo", "Zm9v"},
                                                         {"foob", "Zm9vYg=="},
                                                         {"fooba", "Zm9vYmE="},
                                                         {"foobar", "Zm9vYmFy"}};
  for (const auto& [plain, encoded] : vectors) {
    EXPECT_EQ(miro::Base64Encode(miro::ToBytes(plain)), encoded);
    EXPECT_EQ(miro::ToText(miro::Base64Decode(encoded)), plain);
  }
  const miro::Bytes all = [] {
    miro::Bytes b;
    for (int i = 0; i < 256; ++i) b.push_back(static_cast<uint8_t>(i));
    return b;
  }();
  // Covers every byte value, zero included; 256 bytes leave a remainder of one, so the text ends
  // in two padding signs.
  EXPECT_EQ(miro::Base64Decode(miro::Base64Encode(all)), all);
}

TEST(CryptoTest, Base64RefusesWhatIsNotStrictBase64) {
  for (const char* bad :
       {"Zg=", "Zg", "Z===", "====", "Zm9v\n", "Zm 9", "Zm9-", "Zg==Zg==", "=Zm9"}) {
    EXPECT_THROW(miro::Base64Decode(bad), miro::CryptoError) << bad;
  }
}

TEST(CryptoTest, SecureIndicesCoverTheRange) {
  std::set<uint32_t> seen;
  // With even draws, the chance that 4000 of them miss one of 62 values is far too small to
  // matter.
  for (int i = 0; i < 4000; ++i) {
    const uint32_t v = miro::SecureRandomIndex(62);
    ASSERT_LT(v, 62u);
    seen.insert(v);
  }
  EXPECT_EQ(seen.size(), 62u);
}

}  // namespace
