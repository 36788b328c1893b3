/*
 * Turns a record's JSON into the bytes of an encrypted save file and back. Write encrypts, packs
 * the vector and Base64 text behind length prefixes, then hands the bytes to an atomic write; Read
 * reverses this, with Unpack checking the lengths before anything is decrypted. These functions
 * take the key as an argument and do not consult the settings, which sit in one process-wide
 * object. Crypto and file errors leave Read and Write as SaveFileError, while the encrypt and
 * decrypt functions called directly let CryptoError through.
 */
#include "system/SaveFile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/store/AtomicFile.h"
#include "platform/store/Crypto.h"

namespace {

// The environment is read once, when this is constructed; after that only the setters change a
// value. Each getenv result is tested first because a std::string cannot be built from null.
struct Settings {
  std::string key;
  std::string folder = "SaveData";
  bool logJson = false;
  Settings() {
    const char* fromEnv = std::getenv("MIRO_SAVE_KEY");
    key = fromEnv ? fromEnv : "t4xnw2kz8rfp7jmq3ydb6vuel5gs9ohc";
    const char* log = std::getenv("MIRO_SAVE_LOG_JSON");
    logJson = log && std::string(log) == "1";
  }
};

// Built on the first call, so it is ready even for code that runs during static initialization.
// The text getters return references into it, which show later changes.
Settings& Current() {
  static Settings s;
  return s;
}

// Appends the lowest byte first whatever the machine's own byte order: 16 becomes 10 00 00 00 in
// hex. Shifting the unsigned copy keeps negative values well defined.
void PutInt32(std::string& out, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

}  // namespace

const std::string& SaveSettings::EncryptKey() {
  return Current().key;
}
void SaveSettings::SetEncryptKey(std::string key) {
  Current().key = std::move(key);
}
const std::string& SaveSettings::SaveFolderName() {
  return Current().folder;
}
// SaveSingleton asks for the folder each time it builds a path, so the next save or load uses the
// new name; files in the old folder are not moved.
void SaveSettings::SetSaveFolderName(std::string name) {
  Current().folder = std::move(name);
}
bool SaveSettings::LogJson() {
  return Current().logJson;
}
void SaveSettings::SetLogJson(bool on) {
  Current().logJson = on;
}

namespace SaveFile {

// PASSWORD_CHARS_LENGTH must equal the length of PASSWORLD_CHARS (10 digits and 2 x 26 letters
// make 62), or the index would miss characters or run past them. A count of zero or less gives an
// empty text.
std::string CreatePassword(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text.push_back(PASSWORLD_CHARS[miro::SecureRandomIndex(PASSWORD_CHARS_LENGTH)]);
  }
  return text;
}

Encrypted EncryptAesBase64(std::string_view json, std::string_view key) {
  Encrypted e;
  // A new vector for each call makes equal JSON encrypt differently. Its 16 characters serve
  // directly as the 16 bytes of one AES block, and it is returned because decryption needs the
  // same one.
  e.iv = CreatePassword(ENCRYPT_PASSWORD_COUNT);
  const miro::Bytes cipher =
      miro::AesCbcEncrypt(miro::ToBytes(key), miro::ToBytes(e.iv), miro::ToBytes(json));
  e.base64 = miro::Base64Encode(cipher);
  return e;
}

std::string DecryptAesBase64(std::string_view base64, std::string_view iv, std::string_view key) {
  const miro::Bytes cipher = miro::Base64Decode(base64);
  // The plain bytes go into a zero-filled buffer as long as the ciphertext; the zeros left after
  // the unpadded text are trimmed with any NULs at either end.
  miro::Bytes dst(cipher.size(), 0);
  const miro::Bytes plain = miro::AesCbcDecrypt(miro::ToBytes(key), miro::ToBytes(iv), cipher);
  // PKCS7 padding takes 1 to 16 bytes, so the plain text fits: 20 bytes of text from 32 of
  // ciphertext leave 12 zeros.
  std::memcpy(dst.data(), plain.data(), plain.size());
  std::string text = miro::ToText(dst);
  const size_t first = text.find_first_not_of('\0');
  // Without this return, a text that is empty or all NULs would pass npos to substr, which throws
  // std::out_of_range.
  if (first == std::string::npos) return "";
  const size_t last = text.find_last_not_of('\0');
  return text.substr(first, last - first + 1);
}

// The order must match Unpack. A 16-character vector and 44 characters of Base64 give 4 + 16 + 4 +
// 44 = 68 bytes.
std::string Pack(const Encrypted& parts) {
  std::string out;
  out.reserve(8 + parts.iv.size() + parts.base64.size());
  PutInt32(out, static_cast<int32_t>(parts.iv.size()));
  out += parts.iv;
  PutInt32(out, static_cast<int32_t>(parts.base64.size()));
  out += parts.base64;
  return out;
}

Encrypted Unpack(std::string_view bytes, const std::filesystem::path& file) {
  // Both readers advance this only after their check, so it never passes bytes.size() and the
  // subtractions below cannot wrap.
  size_t at = 0;
  auto readInt = [&](const char* what) -> int32_t {
    if (bytes.size() - at < 4) {
      throw SaveFileError(file, std::string("truncated: no room for the ") + what);
    }
    uint32_t u = 0;
    // The step through uint8_t matters where char is signed: a byte of 0x80 would otherwise extend
    // its sign into the higher bits.
    for (int i = 0; i < 4; ++i)
      u |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
    at += 4;
    return static_cast<int32_t>(u);
  };
  auto readText = [&](int32_t length, const char* what) {
    // Compares with the bytes left instead of adding to the position, so a huge length cannot
    // overflow. FF FF FF FF reads as -1 and is refused.
    if (length < 0 || static_cast<size_t>(length) > bytes.size() - at) {
      throw SaveFileError(file, std::string("truncated or damaged: the ") + what + " length " +
                                    std::to_string(length) + " does not fit the " +
                                    std::to_string(bytes.size()) + "-byte file");
    }
    std::string text(bytes.substr(at, static_cast<size_t>(length)));
    at += static_cast<size_t>(length);
    return text;
  };
  Encrypted e;
  const int32_t ivLength = readInt("vector length");
  if (ivLength != ENCRYPT_PASSWORD_COUNT) {
    throw SaveFileError(file,
                        "damaged: the vector length is " + std::to_string(ivLength) + ", not 16");
  }
  e.iv = readText(ivLength, "vector");
  e.base64 = readText(readInt("text length"), "text");
  // The two lengths must account for the whole file: 68 bytes with a text length of 40 leave 4
  // over and are refused.
  if (at != bytes.size()) {
    throw SaveFileError(file,
                        "damaged: " + std::to_string(bytes.size() - at) + " bytes follow the text");
  }
  return e;
}

std::string Read(const std::filesystem::path& file, std::string_view key) {
  std::optional<std::string> bytes;
  try {
    bytes = miro::ReadWholeFile(file);
  } catch (const std::exception& e) {
    throw SaveFileError(file, e.what());
  }
  if (!bytes) throw SaveFileError(file, "no such file");
  // Outside both try blocks, so Unpack's SaveFileError passes unchanged and its message names the
  // file once. An empty file is refused here, unlike a missing one, which is caught above.
  const Encrypted parts = Unpack(*bytes, file);
  try {
    return DecryptAesBase64(parts.base64, parts.iv, key);
  } catch (const miro::CryptoError& e) {
    throw SaveFileError(file, e.what());
  }
}

void Write(const std::filesystem::path& file, std::string_view json, std::string_view key) {
  try {
    // Encryption and packing finish before the write is called, so a crypto error leaves the file
    // untouched.
    miro::WriteFileAtomically(file, Pack(EncryptAesBase64(json, key)));
  } catch (const miro::CryptoError& e) {
    throw SaveFileError(file, e.what());
  } catch (const std::runtime_error& e) {
    throw SaveFileError(file, e.what());
  }
}

}  // namespace SaveFile
