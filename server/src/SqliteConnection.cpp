#include "SqliteConnection.h"

namespace rank {

// A failure of the disk or of the file rather than of the statement: the store cannot be
// written (or read) now, and may be later.
void ThrowSqliteFailure(sqlite3* db, int rc) {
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

}  // namespace rank
