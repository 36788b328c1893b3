#include "SqliteStore.h"

#include <sqlite3.h>

#include <map>
#include <stdexcept>
#include <utility>

#include "Validation.h"

namespace rank {
namespace {

constexpr int kSchemaVersion = 1;

class SqliteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A failure of the disk or of the file rather than of the statement: the store cannot be
// written (or read) now, and may be later.
[[noreturn]] void ThrowFailure(sqlite3* db, int rc) {
  std::string message = std::string("sqlite: ") + sqlite3_errmsg(db);
  switch (rc & 0xFF) {
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
      throw StoreUnavailable(message);
    default:
      throw SqliteError(message);
  }
}

}  // namespace

// One connection with its prepared statements. Statements are reset after each use.
class SqliteStore::Connection {
 public:
  Connection(const std::string& path, bool fullSync) {
    if (sqlite3_open_v2(path.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
      std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw SqliteError("cannot open database " + path + ": " + message);
    }
    sqlite3_busy_timeout(db_, 5000);
    Exec("PRAGMA journal_mode=WAL");
    Exec(fullSync ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
    // Another connection's commit empties this one's page cache; mapped pages are read free.
    Exec("PRAGMA mmap_size=268435456");
  }
  ~Connection() {
    for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
    sqlite3_close(db_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void Exec(const char* sql) {
    char* error = nullptr;
    int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &error);
    sqlite3_free(error);
    if (rc != SQLITE_OK) ThrowFailure(db_, rc);
  }

  // A prepared statement, bound by position; steps row by row; resets itself when done.
  class Query {
   public:
    Query(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;
    ~Query() {
      sqlite3_reset(stmt_);
      sqlite3_clear_bindings(stmt_);
    }
    Query& Bind(std::int64_t value) {
      Check(sqlite3_bind_int64(stmt_, ++index_, value));
      return *this;
    }
    Query& Bind(const std::string& value) {
      Check(sqlite3_bind_text(stmt_, ++index_, value.data(), static_cast<int>(value.size()),
                              SQLITE_TRANSIENT));
      return *this;
    }
    bool Step() {
      int rc = sqlite3_step(stmt_);
      if (rc == SQLITE_ROW) return true;
      if (rc == SQLITE_DONE) return false;
      ThrowFailure(db_, rc);
    }
    std::int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }
    std::string Text(int column) const {
      auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
      return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt_, column)))
                  : std::string();
    }

   private:
    void Check(int rc) const {
      if (rc != SQLITE_OK) ThrowFailure(db_, rc);
    }
    sqlite3* db_;
    sqlite3_stmt* stmt_;
    int index_ = 0;
  };

  Query Prepare(const std::string& sql) {
    auto found = statements_.find(sql);
    if (found == statements_.end()) {
      sqlite3_stmt* stmt = nullptr;
      int rc = sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
      if (rc != SQLITE_OK) ThrowFailure(db_, rc);
      found = statements_.emplace(sql, stmt).first;
    }
    return Query(db_, found->second);
  }

  // Runs `body` inside one write transaction; rolls back when it throws or returns false.
  template <class Body>
  void WriteTransaction(Body&& body) {
    Exec("BEGIN IMMEDIATE");
    try {
      bool commit = body();
      Exec(commit ? "COMMIT" : "ROLLBACK");
    } catch (...) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  }

  template <class Body>
  void ReadTransaction(Body&& body) {
    Exec("BEGIN");
    try {
      body();
      Exec("COMMIT");
    } catch (...) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  }

 private:
  sqlite3* db_ = nullptr;
  std::map<std::string, sqlite3_stmt*> statements_;
};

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
  Connection* operator->() { return connection_.get(); }
  Connection& operator*() { return *connection_; }

 private:
  SqliteStore& store_;
  std::unique_ptr<Connection> connection_;
};

namespace {

// Entries come out of every query in the same column order.
constexpr const char* kEntryColumns = "player_id, name, score, seq";

Entry ReadEntry(const SqliteStore::Connection::Query& q, std::int64_t rank) {
  return Entry{rank, q.Text(0), q.Text(1), q.Int(2), q.Int(3)};
}

// 1 + how many entries of the board come before (score, seq).
std::int64_t RankOf(SqliteStore::Connection& c, int board, std::int64_t score, std::int64_t seq) {
  auto q = c.Prepare(
      "SELECT COUNT(*) FROM scores WHERE board = ?1 AND "
      "(score > ?2 OR (score = ?2 AND seq < ?3))");
  q.Bind(board).Bind(score).Bind(seq);
  q.Step();
  return q.Int(0) + 1;
}

std::optional<Entry> FindEntry(SqliteStore::Connection& c, int board, const std::string& playerId) {
  auto q = c.Prepare(std::string("SELECT ") + kEntryColumns +
                     " FROM scores WHERE board = ?1 AND player_id = ?2");
  q.Bind(board).Bind(playerId);
  if (!q.Step()) return std::nullopt;
  Entry entry = ReadEntry(q, 0);
  entry.rank = RankOf(c, board, entry.score, entry.seq);
  return entry;
}

}  // namespace

SqliteStore::SqliteStore(const std::string& path, bool fullSync, int connections) : path_(path) {
  auto first = std::make_unique<Connection>(path, fullSync);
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
        "PRAGMA user_version = 1;");
    return true;
  });
  idle_.push_back(std::move(first));
  for (int i = 1; i < connections; ++i) {
    idle_.push_back(std::make_unique<Connection>(path, fullSync));
  }
}

SqliteStore::~SqliteStore() = default;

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

SubmitOutcome SqliteStore::Submit(const Submission& s) {
  Lease c(*this);
  std::lock_guard writer(writeMutex_);
  SubmitOutcome outcome;
  c->WriteTransaction([&] {
    {
      auto q = c->Prepare("SELECT secret_hash FROM players WHERE player_id = ?1");
      q.Bind(s.playerId);
      if (q.Step()) {
        if (!SameSecretHash(q.Text(0), s.secretHash)) {
          outcome.wrongSecret = true;
          return false;
        }
      } else {
        auto insert = c->Prepare("INSERT INTO players(player_id, secret_hash) VALUES(?1, ?2)");
        insert.Bind(s.playerId).Bind(s.secretHash);
        insert.Step();
      }
    }
    std::optional<Entry> old;
    {
      auto q = c->Prepare(std::string("SELECT ") + kEntryColumns +
                          " FROM scores WHERE board = ?1 AND player_id = ?2");
      q.Bind(s.board).Bind(s.playerId);
      if (q.Step()) old = ReadEntry(q, 0);
    }
    std::int64_t seq = old ? old->seq : 0;
    if (!old || s.score > old->score) {
      {
        auto q =
            c->Prepare("UPDATE counters SET value = value + 1 WHERE name = 'seq' RETURNING value");
        q.Step();
        seq = q.Int(0);
        while (q.Step()) {
        }
      }
      auto q = c->Prepare(
          "INSERT INTO scores(board, player_id, name, score, seq) VALUES(?1, ?2, ?3, ?4, ?5) "
          "ON CONFLICT(board, player_id) DO UPDATE SET "
          "name = excluded.name, score = excluded.score, seq = excluded.seq");
      q.Bind(s.board).Bind(s.playerId).Bind(s.name).Bind(s.score).Bind(seq);
      q.Step();
      outcome.best = s.score;
      outcome.improved = true;
    } else {
      outcome.best = old->score;
      if (old->name != s.name) {
        auto q = c->Prepare("UPDATE scores SET name = ?3 WHERE board = ?1 AND player_id = ?2");
        q.Bind(s.board).Bind(s.playerId).Bind(s.name);
        q.Step();
      }
    }
    outcome.rank = RankOf(*c, s.board, outcome.best, seq);
    return true;
  });
  return outcome;
}

TopPage SqliteStore::Top(int board, int limit, const std::optional<Cursor>& after) {
  Lease c(*this);
  TopPage page;
  c->ReadTransaction([&] {
    std::int64_t rank = 1;
    std::string sql = std::string("SELECT ") + kEntryColumns + " FROM scores WHERE board = ?1";
    if (after) {
      sql += " AND (score < ?3 OR (score = ?3 AND seq > ?4))";
      rank = RankOf(*c, board, after->score, after->seq + 1);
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

std::optional<std::vector<Entry>> SqliteStore::Around(int board, const std::string& playerId,
                                                      int count) {
  Lease c(*this);
  std::optional<std::vector<Entry>> result;
  c->ReadTransaction([&] {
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
  c->ReadTransaction([&] { entry = FindEntry(*c, board, playerId); });
  return entry;
}

std::vector<Entry> SqliteStore::Search(int board, const std::string& prefix, int limit) {
  Lease c(*this);
  std::vector<Entry> found;
  c->ReadTransaction([&] {
    // Names sort by their UTF-8 bytes; U+10FFFF, the highest code point, is never in a name.
    auto q = c->Prepare(std::string("SELECT ") + kEntryColumns +
                        " FROM scores WHERE board = ?1 AND name >= ?2 AND name < ?3 "
                        "ORDER BY score DESC, seq ASC LIMIT ?4");
    q.Bind(board).Bind(prefix).Bind(prefix + "\xF4\x8F\xBF\xBF").Bind(limit);
    while (q.Step()) found.push_back(ReadEntry(q, 0));
    for (Entry& e : found) e.rank = RankOf(*c, board, e.score, e.seq);
  });
  return found;
}

}  // namespace rank
