// A store that cannot write: a full disk under SQLite, Redis gone. Writes answer 503 with
// Retry-After, the health check says not ready, and both recover when the store does.
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <thread>

#include "RankFixture.h"

namespace rank::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A small disk of the server's own: a tmpfs mounted in a mount namespace of its own (unshare,
// no root needed where user namespaces are allowed), with a ballast file to delete when the
// test makes room. Where namespaces are not allowed, a file size limit (prlimit) stands in:
// the kernel then refuses the write past it with EFBIG instead of ENOSPC.
class FullDisk : public RankTest {
 protected:
  static bool NamespacesWork(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir / "probe");
    ChildProcess probe({"/usr/bin/unshare", "-rm", "/bin/sh", "-c",
                        "mount -t tmpfs -o size=64k tmpfs \"$0\"", (dir / "probe").string()},
                       dir / "probe.log");
    return probe.Wait(10s) == 0;
  }

  void StartOnSmallDisk() {
    disk_ = dir_.Path() / "disk";
    std::filesystem::create_directories(disk_);
    std::vector<std::string> args{"--db", (disk_ / "ranks.db").string(), "--sync", "full"};
    onTmpfs_ = NamespacesWork(dir_.Path());
    if (onTmpfs_) {
      Start(args, {"/usr/bin/unshare", "-rm", "/bin/sh", "-c",
                   "mount -t tmpfs -o size=384k tmpfs \"$0\" && "
                   "head -c 163840 /dev/zero > \"$0/ballast\" && exec \"$@\"",
                   disk_.string()});
    } else {
      Start(args, {"/usr/bin/prlimit", "--fsize=262144:unlimited"});
    }
    std::cout << "[ note ] full disk made with "
              << (onTmpfs_ ? "a 384 kB tmpfs" : "a 256 kB file size limit") << "\n";
  }

  void MakeRoom() {
    if (onTmpfs_) {
      // The server's mounts, seen through its own root.
      std::filesystem::path ballast =
          "/proc/" + std::to_string(Server().Pid()) + "/root" + (disk_ / "ballast").string();
      ASSERT_TRUE(std::filesystem::remove(ballast)) << ballast;
    } else {
      ChildProcess lift(
          {"/usr/bin/prlimit", "--pid", std::to_string(Server().Pid()), "--fsize=unlimited"},
          dir_.Path() / "prlimit.log");
      ASSERT_EQ(lift.Wait(10s), 0);
    }
  }

  // Polls the health check for up to `within`; its last status.
  int HealthWithin(int wanted, std::chrono::milliseconds within) {
    auto until = Clock::now() + within;
    int status = 0;
    do {
      status = Get("/v1/health").status;
      if (status == wanted) break;
      std::this_thread::sleep_for(50ms);
    } while (Clock::now() < until);
    return status;
  }

  std::filesystem::path disk_;
  bool onTmpfs_ = false;
};

TEST_P(FullDisk, WritesAnswer503AndHealthIsNotReadyUntilThereIsRoom) {
  StartOnSmallDisk();
  ASSERT_EQ(Get("/v1/health").status, 200);
  // Long names fill the pages fast; every acknowledged one must survive.
  std::vector<unsigned> acknowledged;
  Reply refused;
  for (unsigned n = 1; n < 2000; ++n) {
    Reply r = Submit(MakePlayer(n), "あいうえおかきくけこさしすせそた", static_cast<long long>(n));
    if (r.status == 200) {
      acknowledged.push_back(n);
      continue;
    }
    refused = r;
    break;
  }
  ASSERT_FALSE(acknowledged.empty());
  ASSERT_EQ(refused.status, 503) << refused.body;
  EXPECT_EQ(refused.body["error"]["code"], "unavailable");
  EXPECT_EQ(refused.retryAfter, "5");
  Reply health = Get("/v1/health");
  EXPECT_EQ(health.status, 503);
  EXPECT_EQ(health.body["status"], "unavailable");
  // Still full a while later: still not ready, still refused.
  std::this_thread::sleep_for(600ms);
  EXPECT_EQ(Get("/v1/health").status, 503);
  EXPECT_EQ(Submit(MakePlayer(5000), "Later", 1).status, 503);

  MakeRoom();
  EXPECT_EQ(HealthWithin(200, 5s), 200) << "ready again once the disk has room";
  EXPECT_EQ(Submit(MakePlayer(5001), "Room", 7).status, 200);
  for (unsigned n : acknowledged) {
    EXPECT_EQ(Get("/v1/boards/0/players/" + MakePlayer(n).id).body["score"], n) << n;
  }
}

INSTANTIATE_TEST_SUITE_P(Stores, FullDisk, ::testing::Values("sqlite"), StoreName);

class RedisGone : public RankTest {};

TEST_P(RedisGone, WritesAnswer503AndHealthIsNotReady) {
  Start();
  ASSERT_EQ(Submit(MakePlayer(1), "Before", 5).status, 200);
  redis_->Kill();
  Reply refused = Submit(MakePlayer(2), "During", 6);
  EXPECT_EQ(refused.status, 503) << refused.body;
  EXPECT_EQ(refused.body["error"]["code"], "unavailable");
  EXPECT_EQ(refused.retryAfter, "5");
  auto until = Clock::now() + 3s;
  int status = 0;
  while (Clock::now() < until && (status = Get("/v1/health").status) != 503) {
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(status, 503);
}

INSTANTIATE_TEST_SUITE_P(Stores, RedisGone, ::testing::Values("redis"), StoreName);

}  // namespace
}  // namespace rank::test
