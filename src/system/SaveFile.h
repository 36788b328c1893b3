#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

/// A save file that cannot be read or written: missing or short data, wrong lengths, bad
/// Base64, a wrong key or vector, bad padding, a file error. The message names the file and what
/// failed. Loading throws it before anything of the record is applied.
class SaveFileError final : public std::runtime_error {
 public:
  SaveFileError(const std::filesystem::path& file, const std::string& what)
      : std::runtime_error(file.string() + ": " + what), path(file) {}
  const std::filesystem::path& File() const { return path; }

 private:
  std::filesystem::path path;
};

/// Where the save store finds its key and folder. Settings, not constants: the key can be set
/// by the program (miro-save --key) or by the environment variable MIRO_SAVE_KEY; it is never
/// logged.
struct SaveSettings final {
  /// The AES key as text; its UTF-8 bytes are the key (32 of them).
  static const std::string& EncryptKey();
  static void SetEncryptKey(std::string key);
  /// The store's folder inside the per-user data directory.
  static const std::string& SaveFolderName();
  static void SetSaveFolderName(std::string name);
  /// Developer setting, off by default (MIRO_SAVE_LOG_JSON=1 turns it on): log the JSON text
  /// of every save and load in the clear.
  static bool LogJson();
  static void SetLogJson(bool on);
};

/// The save file format: a 32-bit little-endian length and the 16-character IV text, then a
/// 32-bit length and the Base64 text of the AES-256-CBC (PKCS7) ciphertext of the JSON's UTF-8.
namespace SaveFile {

inline constexpr int ENCRYPT_PASSWORD_COUNT = 16;
inline constexpr std::string_view PASSWORLD_CHARS =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
inline constexpr int PASSWORD_CHARS_LENGTH = 62;

/// A random text of count characters of PASSWORLD_CHARS, from a cryptographic source.
std::string CreatePassword(int count);

struct Encrypted {
  std::string iv;
  std::string base64;
};
Encrypted EncryptAesBase64(std::string_view json, std::string_view key);
/// The JSON text, with NUL characters trimmed from both ends. Throws miro::CryptoError.
std::string DecryptAesBase64(std::string_view base64, std::string_view iv, std::string_view key);

/// The bytes of a save file holding these parts.
std::string Pack(const Encrypted& parts);
/// The parts of a save file's bytes. Throws SaveFileError naming the file.
Encrypted Unpack(std::string_view bytes, const std::filesystem::path& file);

/// Reads and decrypts a save file. Throws SaveFileError naming the file and what failed.
std::string Read(const std::filesystem::path& file, std::string_view key);
/// Encrypts and writes a save file atomically. Throws SaveFileError.
void Write(const std::filesystem::path& file, std::string_view json, std::string_view key);

}  // namespace SaveFile
