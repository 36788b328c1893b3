/*
 * Keeps the record of missions being chased and finished, and works out what a run adds to it. The
 * record is one shared MissionProgress: Load reads it from disk once per data directory, then
 * repairs it against the table on each call. EndRun goes through Load, writes the run's progress
 * and finishes into it, repairs again to refill the freed slots, and saves. An unreadable file is
 * moved aside and the record starts empty; a failed save leaves it in memory.
 */
#include "system/Missions.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "platform/core/Log.h"
#include "platform/render/Animation.h"
#include "platform/store/Paths.h"

void MissionTable::Mission::Describe(miro::FieldReader& f) {
  f.Field("id", id);
  f.Field("text", text);
  f.Field("event", event);
  f.Field("detail", detail);
  f.Field("target", target, 1, 1000000000);
  f.Field("inOneRun", inOneRun);
  f.Field("reach", reach);
}

void MissionTable::Describe(miro::FieldReader& f) {
  f.Field("missions", missions);
  f.Field("active", active, 1, 10);
}

const MissionTable::Mission* MissionTable::Find(std::string_view id) const {
  for (const Mission& m : missions) {
    if (m.id == id) return &m;
  }
  return nullptr;
}

void RunnerColorTable::RunnerColor::Describe(miro::FieldReader& f) {
  f.Field("name", name);
  f.Field("pack", pack);
  f.Field("pictures", pictures);
  f.Field("unlockAt", unlockAt, 0, 1000000);
  f.Field("swatch", swatch);
}

void RunnerColorTable::Describe(miro::FieldReader& f) {
  f.Field("colors", colors);
}

int RunnerColorTable::Unlocked(int finished) const {
  int n = 0;
  // The first colour counts whatever its unlockAt, so there is one to use from the start. With
  // unlockAt 5, 3 and 10 and 4 missions finished, the result is 2.
  for (const RunnerColor& c : colors) n += n == 0 || c.unlockAt <= finished;
  return n;
}

namespace MissionBook {
namespace {

// The data directory the record was read for (empty: not read yet).
std::filesystem::path& ReadFor() {
  static std::filesystem::path dir;
  return dir;
}

// The record as far as this run knows; at most this many finishes are kept (they only count).
constexpr size_t kMaxFinished = 100000;

/// A file that cannot be read goes aside, never over an earlier one, so nothing is lost.
void SetAside(const std::filesystem::path& file) {
  std::error_code ec;
  for (int n = 1; n < 1000; ++n) {
    std::filesystem::path aside = file;
    aside += ".damaged-" + std::to_string(n);
    if (std::filesystem::exists(aside, ec)) continue;
    std::filesystem::rename(file, aside, ec);
    if (ec) {
      miro::Log::Warning(file.string() + ": could not be set aside (" + ec.message() + ")");
    } else {
      miro::Log::Warning(file.string() + ": kept as " + aside.filename().string());
    }
    return;
  }
}

/// The next mission to chase: the first of the table never finished and not chased; once every
/// one has been finished, the one finished longest ago.
const MissionTable::Mission* Next(const MissionProgress& p, const MissionTable& table) {
  auto chased = [&](const std::string& id) {
    return std::any_of(p.active.begin(), p.active.end(),
                       [&](const MissionSlot& s) { return s.id == id; });
  };
  for (const auto& m : table.missions) {
    if (!chased(m.id) && std::find(p.finished.begin(), p.finished.end(), m.id) == p.finished.end())
      return &m;
  }
  const MissionTable::Mission* oldest = nullptr;
  size_t at = p.finished.size();
  for (const auto& m : table.missions) {
    if (chased(m.id)) continue;
    const auto last = std::find(p.finished.rbegin(), p.finished.rend(), m.id);
    // Turns the reverse position into the index of the mission's latest finish. With finished a,
    // b, a, mission a gets 2 and b gets 1, so b is the older one.
    const size_t when =
        last == p.finished.rend() ? 0 : static_cast<size_t>(p.finished.rend() - last - 1);
    if (!oldest || when < at) {
      oldest = &m;
      at = when;
    }
  }
  return oldest;
}

void Fill(MissionProgress& p, const MissionTable& table) {
  while (p.active.size() < static_cast<size_t>(table.active)) {
    const MissionTable::Mission* m = Next(p, table);
    // A table with fewer missions than slots leaves the rest open, as Next does not offer one
    // already chased.
    if (!m) break;
    p.active.push_back({m->id, 0});
  }
}

/// Set right against the table: what a changed table or an edited file may have left.
void Repair(MissionProgress& p, const MissionTable& table) {
  std::vector<MissionSlot> kept;
  std::set<std::string> seen;
  for (MissionSlot s : p.active) {
    const MissionTable::Mission* m = table.Find(s.id);
    // Drops missions the table no longer has, second entries of the same id, and slots beyond the
    // table's number; the earlier entries win.
    if (!m || !seen.insert(s.id).second || kept.size() >= static_cast<size_t>(table.active))
      continue;
    // Held one short of the target, so a chased mission is never already complete: a stored 80
    // against a target of 50 becomes 49. This needs a target of at least 1.
    s.progress = std::clamp(s.progress, 0, m->target - 1);
    kept.push_back(s);
  }
  p.active = std::move(kept);
  // Finishes are added at the end, so the oldest are the ones dropped.
  if (p.finished.size() > kMaxFinished)
    p.finished.erase(p.finished.begin(),
                     p.finished.begin() + static_cast<long>(p.finished.size() - kMaxFinished));
  for (MissionSlot& s : p.lastRun) s.progress = std::max(0, s.progress);
  p.lastUnlocked = std::max(0, p.lastUnlocked);
  // Filling comes last, when the dropped slots are free and the finishes are settled.
  Fill(p, table);
}

}  // namespace

MissionProgress& Load(const MissionTable& table) {
  const std::filesystem::path dir = miro::DataDirectory::Get();
  if (ReadFor() != dir) {
    // Marked before reading, so a file that fails is not tried again on the next call. Later calls
    // keep the values in memory, including those not yet saved.
    ReadFor() = dir;
    MissionProgress::Instance()->Reset();
    try {
      // False with the file there: it decrypted to something that is no record.
      if (!MissionProgress::Instance()->Load()) {
        const std::filesystem::path file = MissionProgress::GetLoadFilePath();
        std::error_code ec;
        // Thrown to the handler just below, so a file with wrong content is set aside like an
        // unreadable one. With no file there, the empty record simply stands.
        if (std::filesystem::exists(file, ec)) throw SaveFileError(file, "not a missions record");
      }
    } catch (const SaveFileError& e) {
      miro::Log::Warning(std::string(e.what()) + ": the missions start again");
      SetAside(e.File());
      MissionProgress::Instance()->Reset();
    }
  }
  MissionProgress& p = *MissionProgress::Instance();
  Repair(p, table);
  return p;
}

void Save() {
  try {
    MissionProgress::Instance()->Save();
  } catch (const SaveFileError& e) {
    miro::Log::Warning(std::string(e.what()) + ": the missions are kept until the game ends");
  }
}

// Clearing the directory makes the next Load read the disk again; progress not saved by then is
// gone.
void Forget() {
  ReadFor().clear();
  MissionProgress::Instance()->Reset();
}

// For a mission in one run or one to reach, the better of the old value and this run counts: from
// 4 with a target of 10, a run of 7 gives 7, of 3 gives 4 and of 12 gives 10. Otherwise they add
// up, so 4 and 7 give 11, held at 10. The sum is made in 64 bits and fits 32 again after the cap.
int32_t Advance(const MissionTable::Mission& mission, int32_t atRunStart, int64_t runCount) {
  const int64_t target = mission.target;
  if (mission.inOneRun || mission.reach)
    return static_cast<int32_t>(std::max<int64_t>(atRunStart, std::min(runCount, target)));
  return static_cast<int32_t>(std::min(atRunStart + runCount, target));
}

void EndRun(const MissionTable& table, const std::vector<MissionSlot>& during,
            const std::vector<std::string>& done, const RunnerColorTable* colors) {
  MissionProgress& p = Load(table);
  // Counted before the finishes are added, for the difference below. With colours at 0, 3 and 6,
  // going from 2 finishes to 4 takes the count from 1 to 2, so lastUnlocked is 1. Without colours
  // it is 0.
  const int before = colors ? colors->Unlocked(static_cast<int>(p.finished.size())) : 0;
  p.lastRun = during;
  p.lastDone = done;
  for (MissionSlot& s : p.active) {
    for (const MissionSlot& d : during) {
      // Progress is matched by id, so a mission no longer chased is passed over.
      if (d.id == s.id) s.progress = d.progress;
    }
  }
  for (const std::string& id : done) {
    p.finished.push_back(id);
    std::erase_if(p.active, [&](const MissionSlot& s) { return s.id == id; });
  }
  // Must follow the finishes: the missions just done then count as finished when their slots are
  // given to others.
  Repair(p, table);
  const int after = colors ? colors->Unlocked(static_cast<int>(p.finished.size())) : 0;
  p.lastUnlocked = after - before;
  Save();
}

}  // namespace MissionBook
