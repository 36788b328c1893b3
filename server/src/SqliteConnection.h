#pragma once

// One SQLite connection of the store, with its prepared statements (SqliteStore's own).
#include <sqlite3.h>

#include <map>
#include <stdexcept>
#include <string>

#include "Store.h"

namespace rank {

class SqliteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A failure of the disk or of the file rather than of the statement: the store cannot be
// written (or read) now, and may be later.
[[noreturn]] void ThrowSqliteFailure(sqlite3* db, int rc);

// One connection with its prepared statements. Statements are reset after each use.
class SqliteConnection final {
 public:
  SqliteConnection(const std::string& path, bool fullSync) {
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
    // A group commit takes each submit in a savepoint, whose undo pages are needed only until
    // the transaction ends (never after a crash: the log holds what was committed); kept in
    // memory, they cost the writer no file of its own.
    Exec("PRAGMA temp_store=MEMORY");
    // Checkpoints run on the store's own thread, not in the commit of whichever submit fills
    // the log (SqliteStore::Checkpoints).
    sqlite3_wal_autocheckpoint(db_, 0);
  }
  ~SqliteConnection() {
    for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
    sqlite3_close(db_);
  }
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  void Exec(const char* sql) {
    char* error = nullptr;
    int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &error);
    sqlite3_free(error);
    if (rc != SQLITE_OK) ThrowSqliteFailure(db_, rc);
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
    // Bytes that are no text (a replay).
    Query& BindBlob(const std::string& value) {
      Check(sqlite3_bind_blob(stmt_, ++index_, value.data(), static_cast<int>(value.size()),
                              SQLITE_TRANSIENT));
      return *this;
    }
    bool Step() {
      int rc = sqlite3_step(stmt_);
      if (rc == SQLITE_ROW) return true;
      if (rc == SQLITE_DONE) return false;
      ThrowSqliteFailure(db_, rc);
    }
    std::int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }
    std::string Blob(int column) const {
      const void* bytes = sqlite3_column_blob(stmt_, column);
      return bytes ? std::string(static_cast<const char*>(bytes),
                                 static_cast<size_t>(sqlite3_column_bytes(stmt_, column)))
                   : std::string();
    }
    std::string Text(int column) const {
      auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
      return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt_, column)))
                  : std::string();
    }

   private:
    void Check(int rc) const {
      if (rc != SQLITE_OK) ThrowSqliteFailure(db_, rc);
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
      if (rc != SQLITE_OK) ThrowSqliteFailure(db_, rc);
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

  sqlite3* Handle() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
  std::map<std::string, sqlite3_stmt*> statements_;
};

}  // namespace rank
