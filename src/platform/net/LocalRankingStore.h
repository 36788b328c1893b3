#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/net/RankingStore.h"

struct sqlite3;

namespace miro {

/// The board on this device: an SQLite file (in the data directory) with one best score per
/// board and player name, kept across runs. A file that is not a readable board (damaged,
/// truncated, another kind of file) is moved aside as "<file>.damaged-N", reported once through
/// TakeNotices, and a fresh board is started in its place. A board that cannot be written (a
/// read-only file or folder, a full disk) is opened for reading: it shows its rows, and a submit
/// fails with the reason ("read_only", "disk_full").
class LocalRankingStore final : public RankingStore {
 public:
  /// Opens nothing yet: the file is opened on the first request (on the client's thread).
  explicit LocalRankingStore(std::filesystem::path file);
  ~LocalRankingStore() override;

  std::vector<RankingEntry> Top(int board, int limit) override;
  std::vector<RankingEntry> Around(int board, const RankingPlayer& player, int count) override;
  using RankingStore::Submit;
  RankingSubmitReply Submit(int board, const RankingPlayer& player, int64_t score,
                            const std::string& replay) override;
  bool IsOwn(const RankingEntry& entry, const RankingPlayer& player) const override {
    return entry.name == player.name;
  }
  std::vector<std::string> TakeNotices() override;

  const std::filesystem::path& File() const { return file; }

 private:
  sqlite3* open();
  bool tryOpen(std::string& problem);
  /// Opens the file for reading only, after a write failed for `fault` (code, sentence).
  bool openReadOnly(std::pair<std::string, std::string> fault);
  void close();
  void setAside(const std::string& problem);
  /// Runs a request; a damaged file found on the way is set aside and the request tried once
  /// more on a fresh board.
  template <class F>
  auto guarded(F&& request);
  int rankOf(int board, int64_t score, int64_t reached);
  /// Whether a row's name may be shown (the name rule); a notice the first time one is not.
  bool shown(const std::string& name);

  std::filesystem::path file;
  sqlite3* db = nullptr;
  std::vector<std::string> notices;
  bool warnedRows = false;
  std::optional<std::pair<std::string, std::string>> unwritable;  // why it cannot take a write
};

}  // namespace miro
