/*
 * Writes, creates and reads whole files, mostly on POSIX descriptors, and turns failed system
 * calls into exceptions with the path and the system's reason. The writers share WriteAll for the
 * bytes and Descriptor for closing; the atomic and the create-new write also share Sync and a
 * local guard that unlinks an unfinished file. The test hook and the flush function are
 * process-wide and unlocked, so they should be set before other threads write.
 */
#include "platform/store/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/store/Persist.h"

namespace miro {
namespace {

std::function<void(WriteStep)>& Hook() {
  static std::function<void(WriteStep)> hook;
  return hook;
}

// A hook that throws leaves the write by the same way as a real failure: before the rename the
// temporary file is unlinked and the old file stays, after it the new file is already in place.
void Step(WriteStep step) {
  if (Hook()) Hook()(step);
}

// Must never hold an empty function, since Sync calls it unchecked; SetSyncForTests puts fsync
// back for that reason.
std::function<int(int)>& Syncer() {
  static std::function<int(int)> sync = ::fsync;
  return sync;
}

int Sync(int fd) {
  return Syncer()(fd);
}

// Reads errno, so it has to come straight after the call that failed, before anything else can
// overwrite it.
[[noreturn]] void Fail(const std::filesystem::path& file, const char* what) {
  throw std::runtime_error(file.string() + ": " + what + ": " + std::strerror(errno));
}

/// Closes the descriptor when the write is left, also by an exception.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// One write may take fewer bytes than asked: if 4096 of 10000 go out, the next turn offers the
// remaining 5904 from offset 4096. A call interrupted by a signal before writing anything is
// repeated.
void WriteAll(int fd, std::string_view bytes, const std::filesystem::path& file) {
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail(file, "cannot write the file");
    written += static_cast<size_t>(n);
  }
}

}  // namespace

void SetWriteStepHook(std::function<void(WriteStep)> hook) {
  Hook() = std::move(hook);
}

void SetSyncForTests(std::function<int(int)> sync) {
  Syncer() = sync ? std::move(sync) : std::function<int(int)>(::fsync);
}

void WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes) {
  // A name of its own for every write: two writers of one file never share a temporary file.
  std::string name = file.string() + ".XXXXXX.tmp";
  // The 4 is the length of ".tmp", which mkstemps must leave alone while it replaces the six X's
  // before it. It writes the chosen name back into the string, so the path is taken from it only
  // afterwards.
  Descriptor out{::mkstemps(name.data(), 4)};
  if (out.fd < 0) Fail(name, "cannot create the file");
  const std::filesystem::path temp = name;
  // A failed write leaves nothing behind: a full disk must not keep a half file that fills it.
  struct RemoveUnlessRenamed {
    // Refers to the path declared above it, which therefore has to outlive this guard.
    const std::filesystem::path& path;
    bool renamed = false;
    ~RemoveUnlessRenamed() {
      if (!renamed) ::unlink(path.c_str());
    }
  } cleanup{temp};
  ::fcntl(out.fd, F_SETFD, FD_CLOEXEC);
  // mkstemps creates the file for its owner alone; without this the renamed file would keep that
  // narrower mode.
  if (::fchmod(out.fd, 0644) != 0) Fail(temp, "cannot set the file's permissions");
  WriteAll(out.fd, bytes, temp);
  Step(WriteStep::BeforeFlush);
  // The flush must precede the rename, or a crash could leave the new name on content that never
  // reached the disk.
  if (Sync(out.fd) != 0) Fail(temp, "cannot flush the file");
  Step(WriteStep::AfterFlush);
  // Given up before closing, so that the destructor cannot close the same number again when Fail
  // throws; another thread may have been given it by then.
  const int fd = out.fd;
  out.fd = -1;
  if (::close(fd) != 0) Fail(temp, "cannot close the file");
  Step(WriteStep::BeforeRename);
  if (::rename(temp.c_str(), file.c_str()) != 0) Fail(file, "cannot replace the file");
  // Set before the last step, so that a hook throwing there does not unlink a name this write no
  // longer owns.
  cleanup.renamed = true;
  Step(WriteStep::AfterRename);
  // The rename itself is only durable once the folder is flushed.
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
  Descriptor dir{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (dir.fd >= 0) Sync(dir.fd);
  PersistData();
}

std::vector<std::string> RemoveStaleTemporaries(const std::filesystem::path& file) {
  namespace fs = std::filesystem;
  std::vector<std::string> removed;
  const std::string prefix = file.filename().string() + ".";
  const fs::path folder = file.has_parent_path() ? file.parent_path() : ".";
  std::error_code ec;
  const auto oldest = fs::file_time_type::clock::now() - std::chrono::minutes(1);
  // A folder that is missing or cannot be listed sets the error code and ends the loop, which
  // gives an empty or shorter list instead of an exception.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // The 10 is six mark characters plus ".tmp": for run.json the prefix "run.json." has 9, so
    // "run.json.a1B2c3.tmp" matches with 19.
    if (name.size() != prefix.size() + 10 || !name.starts_with(prefix) || !name.ends_with(".tmp"))
      continue;
    const std::string_view mark = std::string_view(name).substr(prefix.size(), 6);
    if (!std::all_of(mark.begin(), mark.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
      continue;
    std::error_code fileError;
    // The error is tested last because a failed time query returns the earliest time, which would
    // otherwise pass as old enough.
    if (!it->is_regular_file(fileError) || it->last_write_time(fileError) > oldest || fileError)
      continue;
    // False when another process removed it first, so such a name is not reported.
    if (fs::remove(it->path(), fileError)) removed.push_back(name);
  }
  return removed;
}

bool WriteNewFile(const std::filesystem::path& file, std::string_view bytes) {
  // O_EXCL makes the check and the creation one step, so of two processes creating the same file
  // just one succeeds.
  Descriptor out{::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644)};
  if (out.fd < 0 && errno == EEXIST) return false;
  if (out.fd < 0) Fail(file, "cannot create the file");
  // Set up only once the open has succeeded, so a file that was there before is never unlinked.
  struct RemoveUnlessDone {
    const std::filesystem::path& path;
    bool done = false;
    ~RemoveUnlessDone() {
      if (!done) ::unlink(path.c_str());
    }
  } cleanup{file};
  WriteAll(out.fd, bytes, file);
  if (Sync(out.fd) != 0) Fail(file, "cannot flush the file");
  const int fd = out.fd;
  out.fd = -1;
  if (::close(fd) != 0) Fail(file, "cannot close the file");
  cleanup.done = true;
  PersistData();
  return true;
}

void WriteWholeFile(const std::filesystem::path& file, std::string_view bytes) {
  // The old content is gone as soon as this opens, and a failed write leaves what was written so
  // far. Nothing is flushed here: fsync fails on a pipe.
  Descriptor out{::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)};
  if (out.fd < 0) Fail(file, "cannot create the file");
  WriteAll(out.fd, bytes, file);
  const int fd = out.fd;
  out.fd = -1;
  // Close reports what a full disk or a lost network share held back until now.
  if (::close(fd) != 0) Fail(file, "cannot write the file");
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& file) {
  std::error_code ec;
  const auto status = std::filesystem::status(file, ec);
  if (!std::filesystem::exists(status)) return std::nullopt;
  if (std::filesystem::is_directory(status)) {
    throw std::runtime_error(file.string() + ": is a folder, not a file");
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error(file.string() + ": cannot open the file");
  std::ostringstream text;
  // An empty file inserts nothing and sets the fail bit of the text stream, which is not tested:
  // the result is an empty string, distinct from the nothing of a missing file.
  text << in.rdbuf();
  if (in.bad()) throw std::runtime_error(file.string() + ": cannot read the file");
  return text.str();
}

}  // namespace miro
