// What a board's size costs: fills board 0 of a store to each size asked for (Redis through the
// store's own submits; an SQLite file in bulk, in the store's tables, and then opened, which
// counts its ranks: that start is timed too), and times the operations whose cost grew with the
// board (a low score's submit, a player's rank, the entries around one, a deep page, a search), in
// the store alone, without HTTP. Prints one line per size and operation: median and 99th
// percentile.
//
//   miro-rank-cost (--db FILE | --redis HOST:PORT) --entries 10000,100000 [--samples N]
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Settings.h"
#include "StoreFactory.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string Hex(std::uint64_t high, std::uint64_t low, int digits) {
  char text[65];
  std::snprintf(text, sizeof(text), "%0*llx%016llx", digits - 16,
                static_cast<unsigned long long>(high), static_cast<unsigned long long>(low));
  return text;
}

rank::Submission Entry(std::uint64_t n, std::int64_t score) {
  rank::Submission s;
  s.board = 0;
  s.playerId = Hex(0xbe7c4, n, 32);
  s.secretHash = Hex(0x5ec, n, 64);
  char name[16];
  std::snprintf(name, sizeof(name), "%c%07llu", n % 2 ? 'p' : 'q',
                static_cast<unsigned long long>(n));
  s.name = name;
  s.score = score;
  return s;
}

std::int64_t ScoreOf(std::uint64_t n) {
  return static_cast<std::int64_t>((n * 7919) % 100000) + 1;
}

// Median and 99th percentile of `samples` runs of `op`, in microseconds.
template <class Op>
void Time(const char* store, std::uint64_t entries, const char* what, int samples, Op&& op) {
  std::vector<double> micros;
  for (int i = 0; i < samples; ++i) {
    auto start = Clock::now();
    op(i);
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  std::sort(micros.begin(), micros.end());
  std::printf("%-7s %10llu  %-28s %10.1f %10.1f\n", store, static_cast<unsigned long long>(entries),
              what, micros[micros.size() / 2], micros[micros.size() * 99 / 100]);
  std::fflush(stdout);
}

// Adds entries [from, to) to board 0 of the file in one transaction, as submits would have
// left them: one player row and one score row each, seq counting up.
void FillSqlite(const std::string& path, std::uint64_t from, std::uint64_t to) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_exec(db, "PRAGMA synchronous=OFF; BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* player = nullptr;
  sqlite3_stmt* score = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO players VALUES(?1, ?2)", -1, &player, nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO scores VALUES(0, ?1, ?2, ?3, ?4)", -1, &score, nullptr);
  for (std::uint64_t n = from; n < to; ++n) {
    rank::Submission s = Entry(n, ScoreOf(n));
    sqlite3_bind_text(player, 1, s.playerId.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(player, 2, s.secretHash.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(player);
    sqlite3_reset(player);
    sqlite3_bind_text(score, 1, s.playerId.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(score, 2, s.name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(score, 3, s.score);
    sqlite3_bind_int64(score, 4, static_cast<sqlite3_int64>(n + 1));
    sqlite3_step(score);
    sqlite3_reset(score);
  }
  sqlite3_finalize(player);
  sqlite3_finalize(score);
  std::string seq = "UPDATE counters SET value = " + std::to_string(to) + " WHERE name = 'seq'";
  sqlite3_exec(db, seq.c_str(), nullptr, nullptr, nullptr);
  if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "filling %s failed: %s\n", path.c_str(), sqlite3_errmsg(db));
    std::exit(1);
  }
  // Into the file, so that the timings do not share the disk with the bulk's checkpoint.
  sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args;
  std::vector<std::uint64_t> sizes;
  int samples = 200;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string flag = argv[i];
    if (flag == "--entries") {
      for (char* p = argv[i + 1]; *p;) {
        sizes.push_back(std::strtoull(p, &p, 10));
        if (*p == ',') ++p;
      }
    } else if (flag == "--samples") {
      samples = std::max(10, std::atoi(argv[i + 1]));
    } else {
      args.push_back(flag);
      args.push_back(argv[i + 1]);
    }
  }
  args.insert(args.end(), {"--sync", "normal", "--threads", "8"});
  std::string error;
  bool help = false;
  auto settings = rank::ParseSettings(args, error, help);
  if (!settings || sizes.empty()) {
    std::fprintf(stderr,
                 "usage: miro-rank-cost (--db FILE | --redis HOST:PORT) --entries N,N,..\n");
    return 2;
  }
  const bool onRedis = !settings->redis.empty();
  const char* kind = onRedis ? "redis" : "sqlite";
  std::unique_ptr<rank::RankStore> store = rank::OpenStore(*settings);
  std::printf("%-7s %10s  %-28s %10s %10s\n", "store", "entries", "operation", "median us",
              "p99 us");
  std::uint64_t filled = 0;
  std::uint64_t extra = 1ull << 40;  // players made by the timed submits
  std::mt19937_64 random(1);
  for (std::uint64_t size : sizes) {
    auto start = Clock::now();
    if (onRedis) {
      // Eight submitters at once, as eight server processes would send them.
      std::vector<std::thread> fillers;
      for (std::uint64_t t = 0; t < 8; ++t) {
        fillers.emplace_back([&, t] {
          for (std::uint64_t n = filled + t; n < size; n += 8) store->Submit(Entry(n, ScoreOf(n)));
        });
      }
      for (auto& f : fillers) f.join();
    } else if (size > filled) {
      store.reset();
      FillSqlite(settings->db, filled, size);
      auto opening = Clock::now();
      store = rank::OpenStore(*settings);
      std::printf("%-7s %10llu  %-28s %10.1f %10s\n", kind, static_cast<unsigned long long>(size),
                  "opening the file (ms)",
                  std::chrono::duration<double, std::milli>(Clock::now() - opening).count(), "-");
    }
    if (size > filled) {
      std::fprintf(stderr, "%s: %llu entries filled in %.1f s\n", kind,
                   static_cast<unsigned long long>(size - filled),
                   std::chrono::duration<double>(Clock::now() - start).count());
    }
    filled = std::max(filled, size);
    auto someone = [&] { return Entry(random() % filled, 0).playerId; };
    Time(kind, filled, "submit, a low score", samples,
         [&](int) { store->Submit(Entry(extra++, 0)); });
    Time(kind, filled, "submit, a new best", samples,
         [&](int i) { store->Submit(Entry(extra++, 200000 + i)); });
    Time(kind, filled, "a player's rank", samples, [&](int) { store->Player(0, someone()); });
    Time(kind, filled, "around a player (5)", samples,
         [&](int) { store->Around(0, someone(), 5); });
    Time(kind, filled, "top 100", samples, [&](int) { store->Top(0, 100, std::nullopt); });
    Time(kind, filled, "a page of 100 halfway down", samples, [&](int) {
      store->Top(0, 100, rank::Cursor{50000, 0});
    });
    Time(kind, filled, "search 'p', 20", samples, [&](int) { store->Search(0, "p", 20); });
    Time(kind, filled, "search one name", samples,
         [&](int) { store->Search(0, Entry(random() % filled, 0).name, 20); });
  }
  return 0;
}
