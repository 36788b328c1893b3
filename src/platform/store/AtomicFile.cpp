#include "platform/store/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace miro {
namespace {

std::function<void(WriteStep)>& Hook() {
  static std::function<void(WriteStep)> hook;
  return hook;
}

void Step(WriteStep step) {
  if (Hook()) Hook()(step);
}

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

}  // namespace

void SetWriteStepHook(std::function<void(WriteStep)> hook) { Hook() = std::move(hook); }

void WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes) {
  const std::filesystem::path temp = file.string() + ".tmp";
  Descriptor out{::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)};
  if (out.fd < 0) Fail(temp, "cannot create the file");
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(out.fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail(temp, "cannot write the file");
    written += static_cast<size_t>(n);
  }
  Step(WriteStep::BeforeFlush);
  if (::fsync(out.fd) != 0) Fail(temp, "cannot flush the file");
  Step(WriteStep::AfterFlush);
  if (::close(out.fd) != 0) {
    out.fd = -1;
    Fail(temp, "cannot close the file");
  }
  out.fd = -1;
  Step(WriteStep::BeforeRename);
  if (::rename(temp.c_str(), file.c_str()) != 0) Fail(file, "cannot replace the file");
  Step(WriteStep::AfterRename);
  // The rename itself is only durable once the folder is flushed.
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
  Descriptor dir{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (dir.fd >= 0) ::fsync(dir.fd);
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error(file.string() + ": cannot open the file");
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw std::runtime_error(file.string() + ": cannot read the file");
  return text.str();
}

}  // namespace miro
