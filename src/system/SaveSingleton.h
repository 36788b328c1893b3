#pragma once

#include <cxxabi.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/core/Log.h"
#include "platform/store/AtomicFile.h"
#include "platform/store/Paths.h"
#include "platform/store/RecordJson.h"
#include "system/DirectoryUtility.h"
#include "system/SaveFile.h"

/// A saved record: one process-wide instance of T that can be written to and read from an
/// encrypted file in the per-user data directory ("<data>/<saveFolderName>/<T's full name>.bytes").
/// T derives from SaveSingleton<T>, has a default constructor and record JSON (RecordJson.h).
///
/// Errors of a damaged or truncated file, or of a file that cannot be opened or written, reach
/// the caller of Load or Save as SaveFileError (and miro::CryptoError never escapes: it is
/// wrapped). Nothing of a record is applied unless the whole file read and decrypted.
template <class T>
class SaveSingleton {
 public:
  virtual ~SaveSingleton() = default;

  /// The record; a default one is made (not read from the file) when there is none.
  static std::shared_ptr<T> Instance() {
    if (!_instance) _instance = std::make_shared<T>();
    return _instance;
  }

  /// Writes the record's JSON (or the given JSON) to the file. Does nothing without an instance.
  virtual void Save(std::string json = "") {
    if (!_instance) return;
    if (json.empty()) json = miro::ToRecordJson(*_instance);
    const std::string path = GetLoadFilePath();
    SaveFile::Encrypted parts;
    try {
      parts = SaveFile::EncryptAesBase64(json, SaveSettings::EncryptKey());
    } catch (const std::exception& e) {
      throw SaveFileError(path, e.what());
    }
    // Both only for the developer: with a known key the cipher text gives the clear text away.
    if (SaveSettings::LogJson()) {
      miro::Log::Info("[Encrypt]json:" + json);
      miro::Log::Info("[Encrypt]base64:" + parts.base64);
    }
    try {
      miro::WriteFileAtomically(path, SaveFile::Pack(parts));
    } catch (const std::runtime_error& e) {
      throw SaveFileError(path, e.what());
    }
  }

  /// Reads the file. With a callback, hands it the JSON and leaves the instance as it is;
  /// otherwise the record read replaces the instance. False when there is no file, or when the
  /// JSON is not a record of T (logged).
  bool Load(std::function<void(const std::string&)> callback = nullptr) {
    const std::string path = GetLoadFilePath();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
      if (ec) throw SaveFileError(path, "cannot look for the file: " + ec.message());
      return false;
    }
    const std::string json = SaveFile::Read(path, SaveSettings::EncryptKey());
    if (SaveSettings::LogJson()) miro::Log::Info("[Decrypt]json:" + json);
    if (callback) {
      callback(json);
      return true;
    }
    std::vector<std::string> refused;
    auto record = miro::FromRecordJson<T>(json, &refused);
    for (const std::string& field : refused) {
      miro::Log::Warning(
          path + ": " + field +
          ": the value does not fit the field (type or range); the field keeps its default");
    }
    if (!record) {
      miro::Log::Info(FileName() + "の読み込み失敗");
      return false;
    }
    miro::Log::Info(FileName() + "の読み込み成功");
    _instance = std::make_shared<T>(std::move(*record));
    return true;
  }

  /// Drops the instance; the file stays.
  void Reset() { _instance = nullptr; }

  /// Deletes the file if there is one; the instance stays.
  void Delete() {
    const std::string path = GetLoadFilePath();
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
      throw SaveFileError(path, "is a folder, not a save file; it is left as it is");
    }
    std::filesystem::remove(path, ec);
    if (ec) throw SaveFileError(path, "cannot delete the file: " + ec.message());
  }

  /// The file's path; makes the folder when it is missing.
  /// Throws SaveFileError when the folder cannot be made (a read-only data directory).
  static std::string GetLoadFilePath() {
    std::filesystem::path folder = SaveSettings::SaveFolderName();
    try {
      folder = miro::DataDirectory::Get() / SaveSettings::SaveFolderName();
      DirectoryUtility::SafeCreateDirectory(folder);
    } catch (const std::exception& e) {
      throw SaveFileError(folder, std::string("cannot make the save folder: ") + e.what());
    }
    return (folder / (FileName() + _extension)).string();
  }

  /// T's full name, namespaces joined by dots ("Game.Progress"; "Progress" outside any).
  static std::string FileName() {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status), &std::free);
    std::string text = status == 0 && name ? name.get() : typeid(T).name();
    for (size_t at; (at = text.find("::")) != std::string::npos;) text.replace(at, 2, ".");
    return text;
  }

  static constexpr const char* _extension = ".bytes";

 private:
  static inline std::shared_ptr<T> _instance;
};
