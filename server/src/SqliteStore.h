#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Store.h"

struct sqlite3;

namespace rank {

// The boards in one SQLite file in WAL mode: many readers, one writer at a time. Connections
// are pooled, one per request in flight.
class SqliteStore final : public RankStore {
 public:
  // `fullSync` makes every acknowledged submit survive a power cut, not only a crash.
  SqliteStore(const std::string& path, bool fullSync, int connections);
  ~SqliteStore() override;

  std::string_view Kind() const override { return "sqlite"; }
  bool Healthy() override;
  bool CanWrite(bool ample) override;
  SecretCheck CheckSecret(const std::string& playerId, const std::string& secretHash) override;
  SubmitOutcome Submit(const Submission& submission) override;
  TopPage Top(int board, int limit, const std::optional<Cursor>& after) override;
  std::optional<std::vector<Entry>> Around(int board, const std::string& playerId,
                                           int count) override;
  std::optional<Entry> Player(int board, const std::string& playerId) override;
  std::vector<Entry> Search(int board, const std::string& prefix, int limit) override;

  class Connection;

 private:
  class Lease;

  std::string path_;
  // Writers of this process queue here rather than in SQLite's busy handler, which sleeps.
  std::mutex writeMutex_;
  std::mutex mutex_;
  std::condition_variable released_;
  std::vector<std::unique_ptr<Connection>> idle_;
};

}  // namespace rank
