/*
 * Stores encoded replays under the data directory and reads them back decoded. A failed read or a
 * bad replay comes back as nothing, with a log entry, while writing throws; keeping a finished run
 * catches what writing throws and logs it. Keeping reads the stored run before comparing scores,
 * so a damaged best is out of the way when the new run takes its place.
 */
#include "replay/ReplayStore.h"

#include <filesystem>

#include "platform/core/Log.h"
#include "platform/store/AtomicFile.h"
#include "platform/store/Paths.h"

namespace {

constexpr int kMaxAside = 1000;

std::filesystem::path FileOf(const std::string& name) {
  return miro::DataDirectory::Get() / "replays" / (name + ".mrr");
}

// Counts n up to a free name, so earlier damaged files are not overwritten: with damaged-1 there,
// it takes damaged-2. After one failed rename, or with all 1000 names taken, the file is removed
// instead.
void SetAside(const std::filesystem::path& file, const std::string& problem) {
  std::error_code ec;
  for (int n = 1; n <= kMaxAside; ++n) {
    const std::filesystem::path aside = file.string() + ".damaged-" + std::to_string(n);
    if (std::filesystem::exists(aside, ec)) continue;
    std::filesystem::rename(file, aside, ec);
    if (!ec) {
      miro::Log::Error(file.string() + ": the kept run is damaged (" + problem +
                       "); it was moved to " + aside.filename().string());
      return;
    }
    break;
  }
  std::filesystem::remove(file, ec);
  miro::Log::Error(file.string() + ": the kept run is damaged (" + problem +
                   ") and could not be moved aside; it was removed");
}

}  // namespace

namespace ReplayStore {

std::optional<Replay> Read(const std::string& name) {
  const std::filesystem::path file = FileOf(name);
  std::optional<std::string> bytes;
  try {
    bytes = miro::ReadWholeFile(file);
  } catch (const std::exception& e) {
    // The file stays where it is: only contents that do not decode are set aside.
    miro::Log::Error(std::string("cannot read a kept run: ") + e.what());
    return std::nullopt;
  }
  if (!bytes) return std::nullopt;
  try {
    return DecodeReplay(*bytes);
  } catch (const ReplayError& e) {
    SetAside(file, e.what());
    return std::nullopt;
  }
}

void Write(const std::string& name, const Replay& replay) {
  const std::filesystem::path file = FileOf(name);
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) throw std::runtime_error(file.parent_path().string() + ": " + ec.message());
  miro::WriteFileAtomically(file, EncodeReplay(replay));
}

void Keep(const Replay& run) {
  try {
    Write("last", run);
    // An equal score does not replace the kept run: 500 stays against 500 and gives way to 501.
    auto better = [&](const std::string& name) {
      const std::optional<Replay> kept = Read(name);
      if (!kept || kept->result.finishScore < run.result.finishScore) Write(name, run);
    };
    better("best");
    if (run.dailyDate != 0) better(DailyName(run.dailyDate));
  } catch (const std::exception& e) {
    miro::Log::Error(std::string("cannot keep the run: ") + e.what());
  }
}

std::string DailyName(uint32_t date) {
  return "daily-" + std::to_string(date);
}

}  // namespace ReplayStore
