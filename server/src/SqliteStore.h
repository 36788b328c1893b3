#pragma once

#include <condition_variable>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "RankIndex.h"
#include "Store.h"

namespace rank {

class SqliteConnection;

// The boards in one SQLite file in WAL mode: many readers, one writer at a time. Connections
// are pooled, one per request in flight. Ranks are counted in memory (a RankIndex a board, read
// from the file at start and kept with every write), so a rank costs a logarithm; the file is
// therefore served by one process only (it is locked).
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
  void SubmitThen(Submission submission, SubmitDone done) override;
  TopPage Top(int board, int limit, const std::optional<Cursor>& after) override;
  std::optional<std::vector<Entry>> Around(int board, const std::string& playerId,
                                           int count) override;
  std::optional<Entry> Player(int board, const std::string& playerId) override;
  std::vector<Entry> Search(int board, const std::string& prefix, int limit) override;
  std::optional<std::string> Replay(int board, const std::string& playerId) override;
  bool Hide(int board, const std::string& playerId) override;
  void Ban(const std::string& playerId) override;
  bool IsBanned(const std::string& playerId) override;

 private:
  class Lease;
  // A submit waiting for the writer, and what came of it.
  struct PendingSubmit {
    Submission submission;
    SubmitDone done;
    SubmitOutcome outcome{};
    std::optional<Entry> old{};
    std::int64_t seq = 0;
    std::exception_ptr error{};
  };
  using Batch = std::vector<std::unique_ptr<PendingSubmit>>;

  // The writer: takes every submit waiting and commits them together, then tells each.
  void Writes(std::unique_ptr<SqliteConnection> connection);
  void WriteBatch(SqliteConnection& c, const Batch& batch);
  void WriteOne(SqliteConnection& c, PendingSubmit& pending);

  void LoadRanks(SqliteConnection& c);
  std::int64_t RankOf(int board, std::int64_t score, std::int64_t seq) const;
  std::optional<Entry> FindEntry(SqliteConnection& c, int board, const std::string& playerId) const;
  // Runs `body` in a read transaction whose snapshot the counted ranks agree with.
  template <class Body>
  void ConsistentRead(SqliteConnection& c, Body&& body);

  // Copies the write-ahead log into the file once it holds enough pages, off the requests' way.
  void Checkpoints(std::unique_ptr<SqliteConnection> connection);

  std::string path_;
  int lockFd_ = -1;
  std::mutex checkpointMutex_;
  std::condition_variable checkpointWanted_;
  bool checkpointDue_ = false;
  bool stopping_ = false;
  std::thread checkpointer_;
  std::mutex writesMutex_;
  std::condition_variable writesQueued_;
  Batch writes_;
  std::thread writer_;
  // Guards the counted ranks; a writer holds it to apply a commit, readers to read them.
  std::shared_mutex ranksMutex_;
  std::map<int, RankIndex> boards_;  // the boards 0..99 and the daily ones (yyyymmdd)
  std::int64_t appliedSeq_ = 0;      // the last improving submit the ranks hold
  // Writers of this process queue here rather than in SQLite's busy handler, which sleeps.
  std::mutex writeMutex_;
  std::mutex mutex_;
  std::condition_variable released_;
  std::vector<std::unique_ptr<SqliteConnection>> idle_;
};

}  // namespace rank
