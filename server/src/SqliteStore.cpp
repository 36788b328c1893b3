#include "SqliteStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <future>
#include <stdexcept>
#include <thread>
#include <utility>

#include "SqliteConnection.h"
#include "Validation.h"

namespace rank {
namespace {

constexpr int kSchemaVersion = 1;

}  // namespace

// A connection borrowed from the pool for one operation.
class SqliteStore::Lease {
 public:
  explicit Lease(SqliteStore& store) : store_(store) {
    std::unique_lock lock(store_.mutex_);
    store_.released_.wait(lock, [&] { return !store_.idle_.empty(); });
    connection_ = std::move(store_.idle_.back());
    store_.idle_.pop_back();
  }
  ~Lease() {
    std::lock_guard lock(store_.mutex_);
    store_.idle_.push_back(std::move(connection_));
    store_.released_.notify_one();
  }
  SqliteConnection* operator->() { return connection_.get(); }
  SqliteConnection& operator*() { return *connection_; }

 private:
  SqliteStore& store_;
  std::unique_ptr<SqliteConnection> connection_;
};

namespace {

// Entries come out of every query in the same column order.
constexpr const char* kEntryColumns = "player_id, name, score, seq";
constexpr int kSearchTopScan = 200;    // entries from the top looked at first by a search
constexpr int kSearchNameScan = 2000;  // names with the prefix taken whole

Entry ReadEntry(const SqliteConnection::Query& q, std::int64_t rank) {
  return Entry{rank, q.Text(0), q.Text(1), q.Int(2), q.Int(3)};
}

std::int64_t LastSeq(SqliteConnection& c) {
  auto q = c.Prepare("SELECT value FROM counters WHERE name = 'seq'");
  q.Step();
  return q.Int(0);
}

constexpr int kCheckpointPages = 1000;  // the log's size that asks for a checkpoint

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

SqliteStore::SqliteStore(const std::string& path, bool fullSync, int connections) : path_(path) {
  // One process per file: the ranks are counted in this process's memory.
  lockFd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lockFd_ < 0) throw SqliteError("cannot open database " + path);
  if (flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
    close(lockFd_);
    throw SqliteError("database " + path +
                      " is in use by another server process; one file serves one process (for "
                      "several, use --redis)");
  }
  auto first = std::make_unique<SqliteConnection>(path, fullSync);
  {
    auto q = first->Prepare("PRAGMA user_version");
    q.Step();
    if (q.Int(0) > kSchemaVersion) {
      throw SqliteError("database " + path + " was written by a newer server (schema version " +
                        std::to_string(q.Int(0)) + ")");
    }
  }
  first->WriteTransaction([&] {
    first->Exec(
        "CREATE TABLE IF NOT EXISTS players("
        "  player_id TEXT PRIMARY KEY, secret_hash TEXT NOT NULL) WITHOUT ROWID;"
        "CREATE TABLE IF NOT EXISTS scores("
        "  board INTEGER NOT NULL, player_id TEXT NOT NULL, name TEXT NOT NULL,"
        "  score INTEGER NOT NULL, seq INTEGER NOT NULL,"
        "  PRIMARY KEY(board, player_id)) WITHOUT ROWID;"
        "CREATE INDEX IF NOT EXISTS scores_by_rank ON scores(board, score DESC, seq ASC);"
        "CREATE INDEX IF NOT EXISTS scores_by_name ON scores(board, name);"
        "CREATE TABLE IF NOT EXISTS counters(name TEXT PRIMARY KEY, value INTEGER NOT NULL)"
        "  WITHOUT ROWID;"
        "INSERT OR IGNORE INTO counters VALUES('seq', 0);"
        "CREATE TABLE IF NOT EXISTS health_probe(id INTEGER PRIMARY KEY, pad BLOB);"
        // The verified run of each entry; entries operators took off, with theirs; players
        // they banned. (Tables a server before them never reads: the schema stays version 1.)
        "CREATE TABLE IF NOT EXISTS replays(board INTEGER NOT NULL, player_id TEXT NOT NULL,"
        "  replay BLOB NOT NULL, PRIMARY KEY(board, player_id)) WITHOUT ROWID;"
        "CREATE TABLE IF NOT EXISTS hidden("
        "  board INTEGER NOT NULL, player_id TEXT NOT NULL, name TEXT NOT NULL,"
        "  score INTEGER NOT NULL, seq INTEGER NOT NULL, replay BLOB,"
        "  PRIMARY KEY(board, player_id)) WITHOUT ROWID;"
        "CREATE TABLE IF NOT EXISTS banned(player_id TEXT PRIMARY KEY) WITHOUT ROWID;"
        "PRAGMA user_version = 1;");
    return true;
  });
  LoadRanks(*first);
  idle_.push_back(std::move(first));
  for (int i = 1; i < connections; ++i) {
    idle_.push_back(std::make_unique<SqliteConnection>(path, fullSync));
  }
  auto onCommit = [](void* self, sqlite3*, const char*, int pages) {
    if (pages >= kCheckpointPages) {
      auto* store = static_cast<SqliteStore*>(self);
      {
        std::lock_guard lock(store->checkpointMutex_);
        store->checkpointDue_ = true;
      }
      store->checkpointWanted_.notify_one();
    }
    return SQLITE_OK;
  };
  auto writerConnection = std::make_unique<SqliteConnection>(path, fullSync);
  sqlite3_wal_hook(writerConnection->Handle(), onCommit, this);
  for (auto& c : idle_) sqlite3_wal_hook(c->Handle(), onCommit, this);
  writer_ =
      std::thread([this, c = std::move(writerConnection)]() mutable { Writes(std::move(c)); });
  checkpointer_ = std::thread([this, c = std::make_unique<SqliteConnection>(
                                         path, fullSync)]() mutable { Checkpoints(std::move(c)); });
}

void SqliteStore::Checkpoints(std::unique_ptr<SqliteConnection> connection) {
  std::unique_lock lock(checkpointMutex_);
  while (!stopping_) {
    checkpointWanted_.wait(lock, [&] { return checkpointDue_ || stopping_; });
    if (stopping_) break;
    checkpointDue_ = false;
    lock.unlock();
    // Passive: it copies what no reader still needs and never waits for one; what it could not
    // copy waits for the next.
    sqlite3_wal_checkpoint_v2(connection->Handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr,
                              nullptr);
    lock.lock();
  }
}

SqliteStore::~SqliteStore() {
  {
    std::scoped_lock lock(checkpointMutex_, writesMutex_);
    stopping_ = true;
  }
  checkpointWanted_.notify_one();
  writesQueued_.notify_one();
  checkpointer_.join();
  writer_.join();
  // The connections close before the lock's descriptor: closing any descriptor of the file
  // drops the process's locks on it.
  idle_.clear();
  close(lockFd_);
}

void SqliteStore::LoadRanks(SqliteConnection& c) {
  std::map<int, std::vector<std::uint64_t>> keys;
  c.ReadTransaction([&] {
    auto q = c.Prepare("SELECT board, score, seq FROM scores ORDER BY board, score DESC, seq ASC");
    while (q.Step()) {
      auto board = q.Int(0);
      if (IsBoard(board))
        keys[static_cast<int>(board)].push_back(RankIndex::Key(q.Int(1), q.Int(2)));
    }
    appliedSeq_ = LastSeq(c);
  });
  boards_.clear();
  for (auto& [board, list] : keys) boards_[board].Assign(list);
}

std::int64_t SqliteStore::RankOf(int board, std::int64_t score, std::int64_t seq) const {
  const auto ranks = boards_.find(board);
  if (ranks == boards_.end()) return 1;
  return static_cast<std::int64_t>(ranks->second.CountBefore(RankIndex::Key(score, seq))) + 1;
}

template <class Body>
void SqliteStore::ConsistentRead(SqliteConnection& c, Body&& body) {
  // The snapshot's last seq tells which improving submits it holds; the counted ranks must
  // hold the same ones. A writer applies its submit to the ranks just after its commit, so a
  // read that falls between the two tries again.
  for (int attempt = 0;; ++attempt) {
    bool done = false;
    c.ReadTransaction([&] {
      std::int64_t seq = LastSeq(c);
      std::shared_lock lock(ranksMutex_);
      if (seq != appliedSeq_ && attempt < 100) return;
      body();
      done = true;
    });
    if (done) return;
    if (attempt == 50) {
      // Ranks and file disagree for longer than a commit takes (a commit whose outcome the
      // disk did not tell): count them again from the file.
      std::unique_lock lock(ranksMutex_);
      LoadRanks(c);
    }
    std::this_thread::yield();
  }
}

bool SqliteStore::Healthy() {
  try {
    Lease c(*this);
    auto q = c->Prepare("SELECT value FROM counters WHERE name = 'seq'");
    return q.Step();
  } catch (const std::exception&) {
    return false;
  }
}

bool SqliteStore::CanWrite(bool ample) {
  try {
    Lease c(*this);
    std::lock_guard writer(writeMutex_);
    // The commit needs the disk as a submit does: one small row rewritten, or 32 kB of pages
    // (several submits' worth) written over the last probe's.
    c->WriteTransaction([&] {
      auto q = c->Prepare("INSERT OR REPLACE INTO health_probe VALUES(1, zeroblob(?1))");
      q.Bind(ample ? 32768 : 0);
      q.Step();
      return true;
    });
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

SecretCheck SqliteStore::CheckSecret(const std::string& playerId, const std::string& secretHash) {
  Lease c(*this);
  auto q = c->Prepare("SELECT secret_hash FROM players WHERE player_id = ?1");
  q.Bind(playerId);
  if (!q.Step()) return SecretCheck::Unknown;
  return SameSecretHash(q.Text(0), secretHash) ? SecretCheck::Match : SecretCheck::Mismatch;
}

// Submits wait in a queue for the writer, which commits all that are waiting in one
// transaction: one sync to disk for many acknowledged submits. A waiting submit holds no
// thread, so a group takes every submit that came while the last one was written.
void SqliteStore::SubmitThen(Submission s, SubmitDone done) {
  auto pending = std::make_unique<PendingSubmit>(PendingSubmit{std::move(s), std::move(done)});
  std::lock_guard lock(writesMutex_);
  writes_.push_back(std::move(pending));
  writesQueued_.notify_one();
}

SubmitOutcome SqliteStore::Submit(const Submission& s) {
  std::promise<SubmitOutcome> promise;
  auto result = promise.get_future();
  SubmitThen(s, [&promise](SubmitOutcome outcome, std::exception_ptr error) {
    if (error) {
      promise.set_exception(error);
    } else {
      promise.set_value(outcome);
    }
  });
  return result.get();
}

void SqliteStore::Writes(std::unique_ptr<SqliteConnection> c) {
  std::unique_lock lock(writesMutex_);
  while (true) {
    writesQueued_.wait(lock, [&] { return !writes_.empty() || stopping_; });
    if (writes_.empty()) break;
    Batch batch;
    batch.swap(writes_);
    lock.unlock();
    WriteBatch(*c, batch);
    for (auto& p : batch) {
      try {
        p->done(p->outcome, p->error);
      } catch (...) {
        // The submit's own answer failed; the others in the group are still told.
      }
    }
    batch.clear();
    lock.lock();
  }
}

void SqliteStore::WriteBatch(SqliteConnection& c, const Batch& batch) {
  std::lock_guard writer(writeMutex_);
  try {
    c.WriteTransaction([&] {
      for (const auto& p : batch) {
        // Each in a savepoint of its own: a submit that fails takes back only its own writes.
        auto step = [&](const char* sql) { c.Prepare(sql).Step(); };
        step("SAVEPOINT submit");
        try {
          WriteOne(c, *p);
          step("RELEASE submit");
        } catch (...) {
          p->error = std::current_exception();
          step("ROLLBACK TO submit");
          step("RELEASE submit");
        }
      }
      return true;
    });
  } catch (...) {
    for (const auto& p : batch) p->error = std::current_exception();
    return;
  }
  std::unique_lock lock(ranksMutex_);
  for (const auto& p : batch) {
    if (p->error || p->outcome.wrongSecret || !p->outcome.improved) continue;
    const Submission& s = p->submission;
    RankIndex& ranks = boards_[s.board];
    if (p->old) ranks.Erase(RankIndex::Key(p->old->score, p->old->seq));
    ranks.Insert(RankIndex::Key(s.score, p->seq));
    appliedSeq_ = p->seq;
  }
  for (const auto& p : batch) {
    if (p->error || p->outcome.wrongSecret) continue;
    p->outcome.rank = RankOf(p->submission.board, p->outcome.best, p->seq);
  }
}

void SqliteStore::WriteOne(SqliteConnection& c, PendingSubmit& p) {
  const Submission& s = p.submission;
  SubmitOutcome& outcome = p.outcome;
  {
    auto q = c.Prepare("SELECT secret_hash FROM players WHERE player_id = ?1");
    q.Bind(s.playerId);
    if (q.Step()) {
      if (!SameSecretHash(q.Text(0), s.secretHash)) {
        outcome.wrongSecret = true;
        return;
      }
    } else {
      auto insert = c.Prepare("INSERT INTO players(player_id, secret_hash) VALUES(?1, ?2)");
      insert.Bind(s.playerId).Bind(s.secretHash);
      insert.Step();
    }
  }
  {
    auto q = c.Prepare(std::string("SELECT ") + kEntryColumns +
                       " FROM scores WHERE board = ?1 AND player_id = ?2");
    q.Bind(s.board).Bind(s.playerId);
    if (q.Step()) p.old = ReadEntry(q, 0);
  }
  p.seq = p.old ? p.old->seq : 0;
  if (!p.old || s.score > p.old->score) {
    {
      auto q =
          c.Prepare("UPDATE counters SET value = value + 1 WHERE name = 'seq' RETURNING value");
      q.Step();
      p.seq = q.Int(0);
      while (q.Step()) {
      }
    }
    if (p.seq > RankIndex::kMaxSeq) throw SqliteError("the board's sequence is used up");
    auto q = c.Prepare(
        "INSERT INTO scores(board, player_id, name, score, seq) VALUES(?1, ?2, ?3, ?4, ?5) "
        "ON CONFLICT(board, player_id) DO UPDATE SET "
        "name = excluded.name, score = excluded.score, seq = excluded.seq");
    q.Bind(s.board).Bind(s.playerId).Bind(s.name).Bind(s.score).Bind(p.seq);
    q.Step();
    outcome.best = s.score;
    outcome.improved = true;
    // The entry keeps the run that made it.
    if (!s.replay.empty()) {
      auto r =
          c.Prepare("INSERT OR REPLACE INTO replays(board, player_id, replay) VALUES(?1, ?2, ?3)");
      r.Bind(s.board).Bind(s.playerId).BindBlob(s.replay);
      r.Step();
    }
  } else {
    outcome.best = p.old->score;
    if (p.old->name != s.name) {
      auto q = c.Prepare("UPDATE scores SET name = ?3 WHERE board = ?1 AND player_id = ?2");
      q.Bind(s.board).Bind(s.playerId).Bind(s.name);
      q.Step();
    }
  }
}

TopPage SqliteStore::Top(int board, int limit, const std::optional<Cursor>& after) {
  Lease c(*this);
  TopPage page;
  ConsistentRead(*c, [&] {
    page.entries.clear();
    std::int64_t rank = 1;
    std::string sql = std::string("SELECT ") + kEntryColumns + " FROM scores WHERE board = ?1";
    if (after) {
      sql += " AND (score < ?3 OR (score = ?3 AND seq > ?4))";
      rank = RankOf(board, after->score, after->seq + 1);
    }
    sql += " ORDER BY score DESC, seq ASC LIMIT ?2";
    auto q = c->Prepare(sql);
    q.Bind(board).Bind(limit + 1);
    if (after) q.Bind(after->score).Bind(after->seq);
    while (q.Step()) {
      if (static_cast<int>(page.entries.size()) == limit) {
        page.more = true;
        break;
      }
      page.entries.push_back(ReadEntry(q, rank++));
    }
  });
  return page;
}

std::optional<Entry> SqliteStore::FindEntry(SqliteConnection& c, int board,
                                            const std::string& playerId) const {
  auto q = c.Prepare(std::string("SELECT ") + kEntryColumns +
                     " FROM scores WHERE board = ?1 AND player_id = ?2");
  q.Bind(board).Bind(playerId);
  if (!q.Step()) return std::nullopt;
  Entry entry = ReadEntry(q, 0);
  entry.rank = RankOf(board, entry.score, entry.seq);
  return entry;
}

std::optional<std::vector<Entry>> SqliteStore::Around(int board, const std::string& playerId,
                                                      int count) {
  Lease c(*this);
  std::optional<std::vector<Entry>> result;
  ConsistentRead(*c, [&] {
    result.reset();
    std::optional<Entry> me = FindEntry(*c, board, playerId);
    if (!me) return;
    std::vector<Entry> entries;
    {
      auto q = c->Prepare(std::string("SELECT ") + kEntryColumns +
                          " FROM scores WHERE board = ?1 AND "
                          "(score > ?2 OR (score = ?2 AND seq < ?3)) "
                          "ORDER BY score ASC, seq DESC LIMIT ?4");
      q.Bind(board).Bind(me->score).Bind(me->seq).Bind(count);
      std::int64_t rank = me->rank - 1;
      while (q.Step()) entries.insert(entries.begin(), ReadEntry(q, rank--));
    }
    entries.push_back(*me);
    {
      auto q = c->Prepare(std::string("SELECT ") + kEntryColumns +
                          " FROM scores WHERE board = ?1 AND "
                          "(score < ?2 OR (score = ?2 AND seq > ?3)) "
                          "ORDER BY score DESC, seq ASC LIMIT ?4");
      q.Bind(board).Bind(me->score).Bind(me->seq).Bind(count);
      std::int64_t rank = me->rank + 1;
      while (q.Step()) entries.push_back(ReadEntry(q, rank++));
    }
    result = std::move(entries);
  });
  return result;
}

std::optional<Entry> SqliteStore::Player(int board, const std::string& playerId) {
  Lease c(*this);
  std::optional<Entry> entry;
  ConsistentRead(*c, [&] { entry = FindEntry(*c, board, playerId); });
  return entry;
}

// Best first, in three steps: the top of the board, where a short prefix finds its matches at
// once; else every name with the prefix, when there are not many; else the rest of the board
// from the top (a prefix many names share but few near the top).
std::vector<Entry> SqliteStore::Search(int board, const std::string& prefix, int limit) {
  Lease c(*this);
  std::vector<Entry> found;
  ConsistentRead(*c, [&] {
    found.clear();
    // Streams the board from the top until `limit` matches, or past `count` entries
    // (-1: to the end); how many entries it read.
    auto scanFromTop = [&](std::int64_t count) {
      auto q = c->Prepare(std::string("SELECT ") + kEntryColumns +
                          " FROM scores WHERE board = ?1 ORDER BY score DESC, seq ASC LIMIT ?2");
      q.Bind(board).Bind(count);
      std::int64_t rank = 1;
      while (static_cast<int>(found.size()) < limit && q.Step()) {
        Entry e = ReadEntry(q, rank++);
        if (StartsWith(e.name, prefix)) found.push_back(std::move(e));
      }
      return rank - 1;
    };
    if (scanFromTop(kSearchTopScan) < kSearchTopScan || static_cast<int>(found.size()) == limit) {
      return;
    }
    // Names sort by their UTF-8 bytes; U+10FFFF, the highest code point, is never in a name.
    std::vector<Entry> named;
    {
      auto q = c->Prepare(std::string("SELECT ") + kEntryColumns +
                          " FROM scores WHERE board = ?1 AND name >= ?2 AND name < ?3 LIMIT ?4");
      q.Bind(board).Bind(prefix).Bind(prefix + "\xF4\x8F\xBF\xBF").Bind(kSearchNameScan + 1);
      while (q.Step()) named.push_back(ReadEntry(q, 0));
    }
    if (static_cast<int>(named.size()) <= kSearchNameScan) {
      for (Entry& e : named) e.rank = RankOf(board, e.score, e.seq);
      std::sort(named.begin(), named.end(),
                [](const Entry& a, const Entry& b) { return a.rank < b.rank; });
      if (static_cast<int>(named.size()) > limit) named.resize(static_cast<size_t>(limit));
      found = std::move(named);
      return;
    }
    found.clear();
    scanFromTop(-1);
  });
  return found;
}

std::optional<std::string> SqliteStore::Replay(int board, const std::string& playerId) {
  Lease c(*this);
  auto q = c->Prepare("SELECT replay FROM replays WHERE board = ?1 AND player_id = ?2");
  q.Bind(board).Bind(playerId);
  if (!q.Step()) return std::nullopt;
  return q.Blob(0);
}

bool SqliteStore::Hide(int board, const std::string& playerId) {
  Lease c(*this);
  std::lock_guard writer(writeMutex_);
  std::optional<Entry> hidden;
  c->WriteTransaction([&] {
    {
      auto q = c->Prepare(std::string("SELECT ") + kEntryColumns +
                          " FROM scores WHERE board = ?1 AND player_id = ?2");
      q.Bind(board).Bind(playerId);
      if (q.Step()) hidden = ReadEntry(q, 0);
    }
    if (!hidden) return false;
    for (const char* sql :
         {"INSERT OR REPLACE INTO hidden(board, player_id, name, score, seq, replay) "
          "SELECT s.board, s.player_id, s.name, s.score, s.seq, r.replay FROM scores s "
          "LEFT JOIN replays r ON r.board = s.board AND r.player_id = s.player_id "
          "WHERE s.board = ?1 AND s.player_id = ?2",
          "DELETE FROM scores WHERE board = ?1 AND player_id = ?2",
          "DELETE FROM replays WHERE board = ?1 AND player_id = ?2"}) {
      auto q = c->Prepare(sql);
      q.Bind(board).Bind(playerId);
      q.Step();
    }
    return true;
  });
  if (!hidden) return false;
  std::unique_lock lock(ranksMutex_);
  boards_[board].Erase(RankIndex::Key(hidden->score, hidden->seq));
  return true;
}

void SqliteStore::Ban(const std::string& playerId) {
  Lease c(*this);
  std::lock_guard writer(writeMutex_);
  c->WriteTransaction([&] {
    auto q = c->Prepare("INSERT OR IGNORE INTO banned(player_id) VALUES(?1)");
    q.Bind(playerId);
    q.Step();
    return true;
  });
}

bool SqliteStore::IsBanned(const std::string& playerId) {
  Lease c(*this);
  auto q = c->Prepare("SELECT 1 FROM banned WHERE player_id = ?1");
  q.Bind(playerId);
  return q.Step();
}

}  // namespace rank
