// The local board on a full disk, through SQLite's own file layer: a shim over the system's files
// that answers every write as a full disk does (SQLITE_FULL, errno ENOSPC) and cannot grow the
// write-ahead log's index, as the system's layer fails when the disk has no block left for it.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/net/LocalRankingStore.h"
#include "support/TestRuntime.h"

namespace {

using miro::LocalRankingStore;
using miro::RankingFailure;
using miro::RankingPlayer;

// Read anew on every call, so switching it also reaches files that are already open. It is global
// state: TearDown clears it even when an ASSERT leaves a test halfway.
bool diskFull = false;
sqlite3_vfs* real = nullptr;

// SQLite allocates this block and passes it round as a plain sqlite3_file*, so `base` must stay
// the first member for the casts to hold.
struct ShimFile {
  sqlite3_file base;
  sqlite3_file* inner;  // the system's file, right after this
  int mapped;           // regions of the log's index that are there already
};

sqlite3_file* Inner(sqlite3_file* f) {
  return reinterpret_cast<ShimFile*>(f)->inner;
}

int Write(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
  if (diskFull) return SQLITE_FULL;
  return Inner(f)->pMethods->xWrite(Inner(f), data, amount, offset);
}
int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
  auto* shim = reinterpret_cast<ShimFile*>(f);
  // Only growth fails: with `mapped` at 1, region 0 is still passed on, while region 1 with
  // `extend` set is refused. Calls that don't ask to extend go to the system either way.
  if (diskFull && extend && region >= shim->mapped) return SQLITE_IOERR_SHMSIZE;
  const int rc = Inner(f)->pMethods->xShmMap(Inner(f), region, size, extend, out);
  // The system may answer SQLITE_OK with a null pointer when a region doesn't exist and wasn't to
  // be made, so only a real mapping raises the count.
  if (rc == SQLITE_OK && *out) shim->mapped = std::max(shim->mapped, region + 1);
  return rc;
}

// One table serves all open files, since each forwarder finds the system's file through the handle
// it is given. It must outlive them, because their pMethods points here.
sqlite3_io_methods methods;

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
  auto* shim = reinterpret_cast<ShimFile*>(f);
  // The system's file lives in the same allocation, in the extra room that szOsFile asks for in
  // InstallShim.
  shim->inner = reinterpret_cast<sqlite3_file*>(shim + 1);
  shim->mapped = 0;
  const int rc = real->xOpen(real, name, shim->inner, flags, outFlags);
  if (rc != SQLITE_OK) {
    // SQLite calls xClose after a failed open if pMethods is set. Null prevents that call on a
    // file that never opened.
    f->pMethods = nullptr;
    return rc;
  }
  // Every call of the system's file, but the two that a full disk fails.
  const sqlite3_io_methods* in = shim->inner->pMethods;
  // Copying first keeps iVersion, which tells SQLite how many of the methods exist. The function
  // pointers then have to be replaced, as the system's own would take a ShimFile for their file
  // type.
  methods = *in;
  methods.xClose = [](sqlite3_file* file) { return Inner(file)->pMethods->xClose(Inner(file)); };
  methods.xRead = [](sqlite3_file* file, void* data, int amount, sqlite3_int64 offset) {
    return Inner(file)->pMethods->xRead(Inner(file), data, amount, offset);
  };
  methods.xWrite = Write;
  methods.xTruncate = [](sqlite3_file* file, sqlite3_int64 size) {
    return Inner(file)->pMethods->xTruncate(Inner(file), size);
  };
  methods.xSync = [](sqlite3_file* file, int how) {
    return Inner(file)->pMethods->xSync(Inner(file), how);
  };
  methods.xFileSize = [](sqlite3_file* file, sqlite3_int64* size) {
    return Inner(file)->pMethods->xFileSize(Inner(file), size);
  };
  methods.xLock = [](sqlite3_file* file, int lock) {
    return Inner(file)->pMethods->xLock(Inner(file), lock);
  };
  methods.xUnlock = [](sqlite3_file* file, int lock) {
    return Inner(file)->pMethods->xUnlock(Inner(file), lock);
  };
  methods.xCheckReservedLock = [](sqlite3_file* file, int* out) {
    return Inner(file)->pMethods->xCheckReservedLock(Inner(file), out);
  };
  methods.xFileControl = [](sqlite3_file* file, int op, void* arg) {
    return Inner(file)->pMethods->xFileControl(Inner(file), op, arg);
  };
  methods.xSectorSize = [](sqlite3_file* file) {
    return Inner(file)->pMethods->xSectorSize(Inner(file));
  };
  methods.xDeviceCharacteristics = [](sqlite3_file* file) {
    return Inner(file)->pMethods->xDeviceCharacteristics(Inner(file));
  };
  methods.xShmMap = ShmMap;
  methods.xShmLock = [](sqlite3_file* file, int offset, int n, int how) {
    return Inner(file)->pMethods->xShmLock(Inner(file), offset, n, how);
  };
  methods.xShmBarrier = [](sqlite3_file* file) { Inner(file)->pMethods->xShmBarrier(Inner(file)); };
  methods.xShmUnmap = [](sqlite3_file* file, int remove) {
    // After unmapping, no region counts as present, so on a full disk even region 0 can't be
    // extended again.
    reinterpret_cast<ShimFile*>(file)->mapped = 0;
    return Inner(file)->pMethods->xShmUnmap(Inner(file), remove);
  };
  methods.xFetch = [](sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
    return Inner(file)->pMethods->xFetch(Inner(file), offset, amount, out);
  };
  methods.xUnfetch = [](sqlite3_file* file, sqlite3_int64 offset, void* at) {
    return Inner(file)->pMethods->xUnfetch(Inner(file), offset, at);
  };
  f->pMethods = &methods;
  return SQLITE_OK;
}

/// The system's file layer with full-disk writes, made the default for this test program.
void InstallShim() {
  // Static because SQLite keeps the pointer after registration and uses it for later opens.
  static sqlite3_vfs shim;
  // SetUp runs before each test. A second pass would find the shim itself as the default layer,
  // and Open would then call itself without end.
  if (real) return;
  real = sqlite3_vfs_find(nullptr);
  // The entries not replaced below, such as deleting and looking up files, go straight to the
  // system's functions, with the pAppData they expect.
  shim = *real;
  shim.zName = "full-disk";
  shim.pNext = nullptr;
  shim.szOsFile = static_cast<int>(sizeof(ShimFile)) + real->szOsFile;
  shim.xOpen = Open;
  // A refused index region gives an I/O error code rather than SQLITE_FULL, so this errno is what
  // names the full disk there.
  shim.xGetLastError = [](sqlite3_vfs*, int, char*) { return diskFull ? ENOSPC : 0; };
  ASSERT_EQ(sqlite3_vfs_register(&shim, 1), SQLITE_OK);
}

class FullDiskBoardTest : public ::testing::Test {
 protected:
  void SetUp() override { InstallShim(); }
  void TearDown() override { diskFull = false; }
  testing_support::TempAssets dir;
  std::filesystem::path File() const { return dir.Root() / "data" / "ranking.db"; }
};

TEST_F(FullDiskBoardTest, TheBoardIsShownAndASendSaysTheDiskIsFull) {
  const struct {
    const char* what;
    bool fullBeforeOpening;  // else the disk fills while the board is open
  } cases[] = {{"full when the board opens", true}, {"full after it opened", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Takes the database, its side files and anything set aside by the case before, so both cases
    // start from nothing.
    std::filesystem::remove_all(File().parent_path());
    {
      LocalRankingStore before(File());
      before.Submit(0, RankingPlayer{"", "", "Kalo"}, 900);
      before.Submit(0, RankingPlayer{"", "", "Miro"}, 5);
    }
    // Measured once `before` is closed and its connection no longer holds the file. The same size
    // is expected at the end.
    const auto size = std::filesystem::file_size(File());
    diskFull = c.fullBeforeOpening;
    LocalRankingStore store(File());
    const auto top = store.Top(0, 10);
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0].name, "Kalo");
    EXPECT_EQ(top[1].score, 5);
    // The first case is full already; for the second this is the moment the disk fills, with the
    // board open and read once.
    diskFull = true;
    try {
      store.Submit(0, RankingPlayer{"", "", "Ana"}, 20);
      ADD_FAILURE() << "a score was taken on a full disk";
    } catch (const RankingFailure& e) {
      EXPECT_EQ(e.code, "disk_full");
      EXPECT_NE(std::strstr(e.what(), "the disk is full"), nullptr) << e.what();
    }
    EXPECT_EQ(store.Top(0, 10).size(), 2u) << "the board still shows what it had";
    // The refused player must leave no trace: a row for Ana would give her a window here.
    EXPECT_TRUE(store.Around(0, RankingPlayer{"", "", "Ana"}, 2).empty());
    diskFull = false;
    EXPECT_EQ(std::filesystem::file_size(File()), size);
    EXPECT_FALSE(std::filesystem::exists(File().string() + ".damaged-1")) << "nothing set aside";
  }
}

}  // namespace
