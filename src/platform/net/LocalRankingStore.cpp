#include "platform/net/LocalRankingStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

#include "platform/net/RankingName.h"
#include "platform/store/Persist.h"

namespace miro {

namespace {

/// A failed SQLite call; `damaged` when the file is not a readable database.
struct SqlError {
  int code;
  std::string message;
  bool Damaged() const {
    const int primary = code & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
  }
};

class Statement final {
 public:
  Statement(sqlite3* db, const char* sql) : db(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) fail();
  }
  ~Statement() { sqlite3_finalize(stmt); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Bind(int index, int64_t value) {
    check(sqlite3_bind_int64(stmt, index, value));
    return *this;
  }
  Statement& Bind(int index, const std::string& value) {
    check(sqlite3_bind_text(stmt, index, value.data(), static_cast<int>(value.size()),
                            SQLITE_TRANSIENT));
    return *this;
  }
  /// True while there is a row.
  bool Step() {
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail();
  }
  int64_t Int(int column) const { return sqlite3_column_int64(stmt, column); }
  std::string Text(int column) const {
    const auto* text = sqlite3_column_text(stmt, column);
    return text ? std::string(reinterpret_cast<const char*>(text),
                              static_cast<size_t>(sqlite3_column_bytes(stmt, column)))
                : std::string();
  }

 private:
  void check(int rc) {
    if (rc != SQLITE_OK) fail();
  }
  [[noreturn]] void fail() { throw SqlError{sqlite3_extended_errcode(db), sqlite3_errmsg(db)}; }

  sqlite3* db;
  sqlite3_stmt* stmt = nullptr;
};

/// A failure that says the file or its disk cannot take a write (a read-only file or folder, a
/// full disk, no room for the log beside it): what is on the board can still be read.
bool CannotWrite(int code) {
  switch (code & 0xFF) {
    case SQLITE_READONLY:
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
      return true;
    default:
      return false;
  }
}

/// Why a write failed, for the board and the log: the failure's code and a sentence.
std::pair<std::string, std::string> WriteFault(sqlite3* db, int code, const std::string& message) {
  const int error = db ? sqlite3_system_errno(db) : 0;
  if ((code & 0xFF) == SQLITE_FULL || error == ENOSPC || error == EDQUOT)
    return {"disk_full", "the disk is full"};
  if ((code & 0xFF) == SQLITE_READONLY || error == EROFS || error == EACCES || error == EPERM)
    return {"read_only", "the file cannot be written (" + message + ")"};
  return {"storage", message};
}

/// The file as a read-only, unchanging SQLite address: for a board whose write-ahead log's index
/// cannot even be made.
std::string ImmutableAddress(const std::filesystem::path& file) {
  std::string out = "file:";
  for (const unsigned char c : file.string()) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      constexpr char kHex[] = "0123456789ABCDEF";
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out + "?immutable=1";
}

void Exec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    SqlError e{sqlite3_extended_errcode(db), error ? error : sqlite3_errmsg(db)};
    sqlite3_free(error);
    throw e;
  }
}

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS scores ("
    "  board INTEGER NOT NULL, name TEXT NOT NULL, score INTEGER NOT NULL,"
    "  reached INTEGER NOT NULL, PRIMARY KEY (board, name));"
    "CREATE INDEX IF NOT EXISTS scores_by_rank ON scores (board, score DESC, reached ASC);";

// Rows another program may have written are checked as the online board's entries are: a
// whole-number score in range and a name of text; the name rule is applied to what is read.
constexpr const char* kShownRows =
    "typeof(score) = 'integer' AND score BETWEEN 0 AND 100000000 AND typeof(name) = 'text' AND "
    "length(CAST(name AS BLOB)) <= 64";
static_assert(kRankingScoreMax == 100000000);

}  // namespace

LocalRankingStore::LocalRankingStore(std::filesystem::path f) : file(std::move(f)) {}

LocalRankingStore::~LocalRankingStore() {
  close();
}

void LocalRankingStore::close() {
  // close_v2: a statement still open (a check that failed halfway) ends the connection when it
  // is finalized, instead of keeping it open for ever.
  if (db) sqlite3_close_v2(db);
  db = nullptr;
}

bool LocalRankingStore::tryOpen(std::string& problem) {
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  if (sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                      nullptr) != SQLITE_OK) {
    problem = db ? sqlite3_errmsg(db) : "cannot open";
    const int code = db ? sqlite3_extended_errcode(db) : SQLITE_CANTOPEN;
    const bool damaged = (code & 0xFF) == SQLITE_CORRUPT || (code & 0xFF) == SQLITE_NOTADB;
    if (!damaged && CannotWrite(code) && openReadOnly(WriteFault(db, code, problem))) return true;
    close();
    if (!damaged)
      throw RankingFailure(RankingFailure::Kind::Error, "storage", file.string() + ": " + problem);
    return false;
  }
  sqlite3_busy_timeout(db, 2000);
  if (sqlite3_db_readonly(db, "main") == 1) {
    // Opened for reading only: the file (or its folder) is write-protected.
    close();
    if (openReadOnly({"read_only", "the file is read-only"})) return true;
    throw RankingFailure(RankingFailure::Kind::Error, "storage",
                         file.string() + ": the file is read-only and cannot be read either");
  }
  try {
    // A quick check reads every page of this small file, so that damage shows now and not
    // halfway through a submit.
    std::string verdict = "no answer";
    {
      Statement check(db, "PRAGMA quick_check");
      if (check.Step()) verdict = check.Text(0);
    }  // finished here: the journal mode cannot change while it reads
    if (verdict != "ok") {
      problem = "integrity check: " + verdict;
      close();
      return false;
    }
    // Write-ahead logging: one sync a submit instead of three, and readers never wait for a
    // writer; synchronous FULL keeps every sent score across a power cut.
    Exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;");
    Exec(db, kSchema);
    Statement shape(db, "SELECT board, name, score, reached FROM scores LIMIT 0");
    shape.Step();
  } catch (const SqlError& e) {
    problem = e.message;
    const auto fault = WriteFault(db, e.code, e.message);
    close();
    if (!e.Damaged() && CannotWrite(e.code) && openReadOnly(fault)) return true;
    if (!e.Damaged() && (e.code & 0xFF) != SQLITE_ERROR) {
      throw RankingFailure(RankingFailure::Kind::Error, "storage", file.string() + ": " + problem);
    }
    return false;  // not a database, damaged, or a table of another shape
  }
  return true;
}

bool LocalRankingStore::openReadOnly(std::pair<std::string, std::string> fault) {
  // As it is, with its write-ahead log if it has one; where not even the log's index can be
  // made beside it (a full disk, a folder that cannot be written), as an unchanging file.
  for (const bool immutable : {false, true}) {
    const std::string address = immutable ? ImmutableAddress(file) : file.string();
    const int flags = SQLITE_OPEN_READONLY | (immutable ? SQLITE_OPEN_URI : 0);
    if (sqlite3_open_v2(address.c_str(), &db, flags, nullptr) == SQLITE_OK) {
      try {
        Statement shape(db, "SELECT board, name, score, reached FROM scores LIMIT 1");
        shape.Step();
        unwritable = std::move(fault);
        notices.push_back(file.string() + ": the ranking board is shown but cannot take scores: " +
                          unwritable->second);
        return true;
      } catch (const SqlError&) {
      }
    }
    close();
  }
  return false;
}

sqlite3* LocalRankingStore::open() {
  if (db) return db;
  std::string problem;
  if (tryOpen(problem)) return db;
  setAside(problem);
  if (!tryOpen(problem)) {
    throw RankingFailure(RankingFailure::Kind::Error, "damaged", file.string() + ": " + problem);
  }
  return db;
}

void LocalRankingStore::setAside(const std::string& problem) {
  close();
  std::error_code ec;
  std::filesystem::path aside;
  for (int n = 1;; ++n) {
    aside = file.string() + ".damaged-" + std::to_string(n);
    if (!std::filesystem::exists(aside, ec)) break;
  }
  std::filesystem::rename(file, aside, ec);
  if (ec) {
    notices.push_back(file.string() + ": the ranking board is damaged (" + problem +
                      ") and could not be moved aside: " + ec.message());
    std::filesystem::remove(file, ec);
  } else {
    notices.push_back(file.string() + ": the ranking board is damaged (" + problem +
                      "); it was moved to " + aside.filename().string() +
                      " and a new board started");
  }
  for (const char* suffix : {"-journal", "-wal", "-shm"}) {
    std::filesystem::rename(file.string() + suffix, aside.string() + suffix, ec);
  }
  PersistData();
}

bool LocalRankingStore::shown(const std::string& name) {
  if (CheckRankingName(name).name) return true;
  if (!warnedRows) {
    warnedRows = true;
    notices.push_back(file.string() + ": a row whose name breaks the name rule is left out");
  }
  return false;
}

std::vector<std::string> LocalRankingStore::TakeNotices() {
  return std::exchange(notices, {});
}

template <class F>
auto LocalRankingStore::guarded(F&& request) {
  for (int attempt = 0;; ++attempt) {
    try {
      return request(open());
    } catch (const SqlError& e) {
      if (e.Damaged() && attempt == 0) {
        setAside(e.message);
        continue;
      }
      if (e.Damaged())
        throw RankingFailure(RankingFailure::Kind::Error, "damaged",
                             file.string() + ": " + e.message);
      const auto [code, why] = WriteFault(db, e.code, e.message);
      throw RankingFailure(RankingFailure::Kind::Error, code, file.string() + ": " + why);
    }
  }
}

std::vector<RankingEntry> LocalRankingStore::Top(int board, int limit) {
  return guarded([&](sqlite3* d) {
    Statement q(d, (std::string("SELECT name, score FROM scores WHERE board = ? AND ") +
                    kShownRows + " ORDER BY score DESC, reached ASC LIMIT ?")
                       .c_str());
    q.Bind(1, board).Bind(2, limit);
    std::vector<RankingEntry> entries;
    while (q.Step()) {
      if (!shown(q.Text(0))) continue;
      entries.push_back({static_cast<int>(entries.size()) + 1, "", q.Text(0), q.Int(1)});
    }
    return entries;
  });
}

int LocalRankingStore::rankOf(int board, int64_t score, int64_t reached) {
  Statement q(db, (std::string("SELECT COUNT(*) FROM scores WHERE board = ? AND ") + kShownRows +
                   " AND (score > ? OR (score = ? AND reached < ?))")
                      .c_str());
  q.Bind(1, board).Bind(2, score).Bind(3, score).Bind(4, reached);
  q.Step();
  return static_cast<int>(q.Int(0)) + 1;
}

std::vector<RankingEntry> LocalRankingStore::Around(int board, const RankingPlayer& player,
                                                    int count) {
  return guarded([&](sqlite3* d) {
    std::vector<RankingEntry> entries;
    Statement own(d, "SELECT score, reached FROM scores WHERE board = ? AND name = ?");
    own.Bind(1, board).Bind(2, player.name);
    if (!own.Step()) return entries;
    const int rank = rankOf(board, own.Int(0), own.Int(1));
    const int first = std::max(1, rank - count);
    Statement q(d, (std::string("SELECT name, score FROM scores WHERE board = ? AND ") +
                    kShownRows + " ORDER BY score DESC, reached ASC LIMIT ? OFFSET ?")
                       .c_str());
    q.Bind(1, board).Bind(2, rank + count - first + 1).Bind(3, first - 1);
    while (q.Step()) {
      if (!shown(q.Text(0))) continue;
      entries.push_back({first + static_cast<int>(entries.size()), "", q.Text(0), q.Int(1)});
    }
    return entries;
  });
}

// The board on this device takes the player's word: there is no one to cheat but themselves.
RankingSubmitReply LocalRankingStore::Submit(int board, const RankingPlayer& player, int64_t score,
                                             const std::string&) {
  return guarded([&](sqlite3* d) {
    if (unwritable) {
      throw RankingFailure(RankingFailure::Kind::Error, unwritable->first,
                           file.string() + ": " + unwritable->second + "; the score was not kept");
    }
    Exec(d, "BEGIN IMMEDIATE");
    try {
      Statement next(d, "SELECT COALESCE(MAX(reached), 0) + 1 FROM scores");
      next.Step();
      const int64_t reached = next.Int(0);
      Statement up(d,
                   "INSERT INTO scores (board, name, score, reached) VALUES (?, ?, ?, ?) "
                   "ON CONFLICT (board, name) DO UPDATE SET score = excluded.score, "
                   "reached = excluded.reached WHERE excluded.score > scores.score");
      up.Bind(1, board).Bind(2, player.name).Bind(3, score).Bind(4, reached);
      up.Step();
      RankingSubmitReply reply;
      reply.improved = sqlite3_changes(d) > 0;
      Statement own(d, "SELECT score, reached FROM scores WHERE board = ? AND name = ?");
      own.Bind(1, board).Bind(2, player.name);
      own.Step();
      reply.best = own.Int(0);
      reply.rank = rankOf(board, reply.best, own.Int(1));
      Exec(d, "COMMIT");
      PersistData();
      return reply;
    } catch (...) {
      sqlite3_exec(d, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  });
}

}  // namespace miro
