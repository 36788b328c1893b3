#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace miro {

/// The steps of an atomic write, for tests that interrupt it.
enum class WriteStep { BeforeFlush, AfterFlush, BeforeRename, AfterRename };

/// Writes the whole file so that a crash at any moment leaves the old file or the new one,
/// never a torn one: a temporary file in the same folder is written, flushed to disk, renamed
/// over the old one, and the folder is flushed. Each write has a temporary file of its own
/// ("<file>.XXXXXX.tmp"), removed when the write fails. In a page the store is then copied to
/// IndexedDB (PersistData). Throws std::runtime_error naming the file.
void WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes);

/// Removes the temporary files that atomic writes of this file left when they were cut off (the
/// process killed mid-write): "<file>.XXXXXX.tmp" exactly, six letters or digits, not changed
/// for a minute (a write in flight in another process is left alone). Returns the names removed;
/// never throws.
std::vector<std::string> RemoveStaleTemporaries(const std::filesystem::path& file);

/// Writes a file that must not exist yet; false (and nothing written) when it does. A failed
/// write removes what it made. Throws std::runtime_error naming the file.
bool WriteNewFile(const std::filesystem::path& file, std::string_view bytes);

/// Writes the whole file in place (created or truncated), checking every write and the close:
/// for outputs such as pictures and logs, which may be devices or pipes. Throws
/// std::runtime_error naming the file.
void WriteWholeFile(const std::filesystem::path& file, std::string_view bytes);

/// The whole file, or nothing when it does not exist. Throws std::runtime_error when it exists
/// but cannot be read, or is a folder.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& file);

/// Called at each step of every atomic write; a test may throw from it to stand for a crash.
void SetWriteStepHook(std::function<void(WriteStep)> hook);

/// Every flush to disk of these writes goes through this (fsync by default; nullptr restores
/// it): tests count what is flushed.
void SetSyncForTests(std::function<int(int)> sync);

}  // namespace miro
