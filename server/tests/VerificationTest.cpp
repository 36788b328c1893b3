// Runs re-played before they are ranked: real runs recorded by the game, submitted to the real
// server (each store) with their replays, verified by real miro-verifier processes.
#include <signal.h>

#include <atomic>
#include <fstream>
#include <future>
#include <thread>

#include "RankFixture.h"
#include "RedisClient.h"
#include "platform/store/AtomicFile.h"
#include "platform/store/Crypto.h"
#include "replay/Replay.h"
#include "support/KnownCourse.h"

namespace rank::test {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

class Verification : public RankTest {
 protected:
  Verification() {
    testing_support::WriteKnownCourse(course_);
    // A finished run on the known course, an unfinished one, and one of another game version
    // (the game's own content).
    finished_ = Record("finished", "--assets " + course_.string() + " --frames 900");
    unfinished_ = Record("unfinished", "--assets " + course_.string() + " --frames 200");
    otherVersion_ = Record("other", "--frames 300");
  }

  std::string Record(const std::string& name, const std::string& args) {
    const auto file = dir_.Path() / (name + ".mrr");
    const std::string command = std::string(MIRO_RUN_BINARY) + " --headless --data-dir " +
                                (dir_.Path() / ("data-" + name)).string() +
                                " --scene ingameScene --record " + file.string() + " " + args +
                                " > /dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return miro::ReadWholeFile(file).value_or("");
  }

  ServerProcess& StartVerifying(std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"--content",          course_.string(),   "--verifier",
                                     MIRO_VERIFIER_BINARY, "--verify-wait-ms", "20000"};
    args.insert(args.end(), more.begin(), more.end());
    return Start(args);
  }

  // A verifier that waits `holdMs` with each job before it verifies it.
  std::filesystem::path SlowVerifier(int holdMs) {
    const auto slow = dir_.Path() / "slow-verifier.sh";
    miro::WriteWholeFile(slow, std::string("#!/bin/sh\nexec ") + MIRO_VERIFIER_BINARY +
                                   " --hold-ms " + std::to_string(holdMs) + " \"$@\"\n");
    std::filesystem::permissions(slow, std::filesystem::perms::owner_all);
    return slow;
  }

  static long long ScoreOf(const std::string& replay) {
    return DecodeReplay(replay).result.finishScore;
  }

  Reply SubmitRun(const Player& p, long long score, const std::string& replay, int board = 0) {
    json body{{"playerId", p.id},
              {"secret", p.secret},
              {"name", "ミロ"},
              {"score", score},
              {"replay", miro::Base64Encode(miro::ToBytes(replay))}};
    return PostRaw("/v1/boards/" + std::to_string(board) + "/scores", body.dump());
  }

  // The same from a client of its own, for another thread of the test, waiting up to 30 s.
  Reply SubmitRunAside(const Player& p, long long score, const std::string& replay) {
    httplib::Client client("127.0.0.1", Server().Port());
    client.set_read_timeout(30, 0);
    json body{{"playerId", p.id},
              {"secret", p.secret},
              {"name", "ミロ"},
              {"score", score},
              {"replay", miro::Base64Encode(miro::ToBytes(replay))}};
    return ToReply(client.Post("/v1/boards/0/scores", body.dump(), "application/json"));
  }

  std::filesystem::path course_ = dir_.Path() / "course";
  std::string finished_;
  std::string unfinished_;
  std::string otherVersion_;
};

// A real run is ranked, and its replay is kept and given to anyone who asks.
TEST_P(Verification, ARealRunIsRankedAndKeepsItsReplay) {
  StartVerifying();
  const Player mio = MakePlayer(1);
  const long long score = ScoreOf(finished_);
  ASSERT_GT(score, 0);
  Reply r = SubmitRun(mio, score, finished_);
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.body["best"], score);
  EXPECT_EQ(r.body["rank"], 1);
  auto replay = Http().Get(("/v1/boards/0/entries/" + mio.id + "/replay").c_str());
  ASSERT_TRUE(replay);
  EXPECT_EQ(replay->status, 200);
  EXPECT_EQ(replay->get_header_value("Content-Type"), "application/octet-stream");
  EXPECT_EQ(replay->body, finished_);
  EXPECT_EQ(Get("/v1/boards/0/entries/" + MakePlayer(2).id + "/replay").body["error"]["code"],
            "no_replay");
}

// Anything but a real run that reproduces its score is refused with a stable code, and nothing
// is written.
TEST_P(Verification, ForgedAndForeignRunsAreRefusedAndNothingIsWritten) {
  StartVerifying();
  const long long score = ScoreOf(finished_);
  Replay claimingMore = DecodeReplay(finished_);
  claimingMore.result.finishScore = 100'000'000;
  Replay steered = DecodeReplay(finished_);
  steered.inputs.push_back(steered.inputs.back());
  steered.inputs.back().frame = 150;  // a tap the run never had, before its end
  steered.inputs.back().input.pointerDown = true;
  std::sort(steered.inputs.begin(), steered.inputs.end(),
            [](const Replay::Frame& a, const Replay::Frame& b) { return a.frame < b.frame; });
  std::string damaged = finished_;
  damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x55);
  struct Case {
    const char* what;
    long long score;
    std::string replay;
    int status;
    const char* code;
  };
  const Case cases[] = {
      {"a forged score with a real run", 100'000'000, finished_, 422, "score_mismatch"},
      {"a replay that claims the score", 100'000'000, EncodeReplay(claimingMore), 422,
       "run_not_reproduced"},
      {"a replay with a tap added", score, EncodeReplay(steered), 422, "run_not_reproduced"},
      {"a run of another game version", ScoreOf(otherVersion_), otherVersion_, 422,
       "unknown_version"},
      {"a run stopped before its end", ScoreOf(unfinished_), unfinished_, 422, "run_unfinished"},
      {"a damaged replay", score, damaged, 400, "bad_replay"},
      {"a replay too large", score, std::string(70000, 'M'), 413, "replay_too_large"},
  };
  for (const Case& c : cases) {
    Reply r = SubmitRun(MakePlayer(7), c.score, c.replay);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
    EXPECT_EQ(r.body["error"]["code"], c.code) << c.what << ": " << r.body;
  }
  // A run that does not reproduce says where it parted.
  Reply steeredAnswer = SubmitRun(MakePlayer(7), score, EncodeReplay(steered));
  EXPECT_GE(steeredAnswer.body["error"]["frame"].get<int>(), 150) << steeredAnswer.body;
  // Without a replay at all.
  json bare{{"playerId", MakePlayer(7).id},
            {"secret", MakePlayer(7).secret},
            {"name", "ミロ"},
            {"score", score}};
  EXPECT_EQ(PostRaw("/v1/boards/0/scores", bare.dump()).body["error"]["code"], "bad_field");
  EXPECT_EQ(Get("/v1/boards/0/top").body["entries"], json::array());
  EXPECT_EQ(Get("/v1/boards/0/players/" + MakePlayer(7).id).status, 404);
}

// A verifier works on one run at a time and runs wait in a queue of bounded length: a submit
// past it is told to come back, and the others are ranked.
TEST_P(Verification, AFullQueueAnswers503) {
  // The verifier waits a second with each job, so that the submits pile up.
  Start({"--content", course_.string(), "--verifier", SlowVerifier(1000).string(), "--verifiers",
         "1", "--verify-queue", "1", "--retry-after", "2"});
  const long long score = ScoreOf(finished_);
  std::vector<std::future<Reply>> answers;
  for (unsigned i = 0; i < 4; ++i) {
    answers.push_back(std::async(std::launch::async, [&, i] {
      return SubmitRunAside(MakePlayer(10 + i), score, finished_);
    }));
    std::this_thread::sleep_for(100ms);
  }
  int ranked = 0;
  int busy = 0;
  for (auto& a : answers) {
    const Reply r = a.get();
    if (r.status == 200) ++ranked;
    if (r.status == 503) {
      ++busy;
      EXPECT_EQ(r.body["error"]["code"], "verifier_busy") << r.body;
      EXPECT_EQ(r.retryAfter, "2");
    }
  }
  EXPECT_GE(ranked, 1);
  EXPECT_GE(busy, 1);
  EXPECT_EQ(ranked + busy, 4);
  EXPECT_EQ(Get("/v1/boards/0/top").body["entries"].size(), static_cast<size_t>(ranked));
}

// A board's first page that the server keeps is answered on an I/O thread: it does not wait for
// a worker, here the only one, while a verifier holds that worker's run (one that is then
// refused, so that the worker answers it itself the moment it is free).
TEST_P(Verification, AKeptFirstPageDoesNotWaitForABusyWorker) {
  Start({"--content", course_.string(), "--verifier", SlowVerifier(2000).string(), "--verifiers",
         "1", "--threads", "1", "--top-cache-ms", "60000"});
  const Reply empty = Get("/v1/boards/0/top");
  ASSERT_EQ(empty.status, 200);
  auto refused = std::async(std::launch::async,
                            [&] { return SubmitRunAside(MakePlayer(4), 10, unfinished_); });
  // Until the submit is with the worker, whose verifier holds it for two seconds.
  std::this_thread::sleep_for(500ms);
  const Reply kept = Get("/v1/boards/0/top");
  EXPECT_EQ(kept.status, 200);
  EXPECT_EQ(kept.body, empty.body);
  EXPECT_EQ(refused.wait_for(0s), std::future_status::timeout)
      << "the first page waited for the worker";
  EXPECT_EQ(refused.get().body["error"]["code"], "run_unfinished");
  // A page the cache does not keep is the worker's, which is free again.
  EXPECT_EQ(Get("/v1/boards/0/top?limit=5").body, empty.body);
}

// Operators hide entries and ban players through a token from the environment; without it the
// admin API is not there.
TEST_P(Verification, OperatorsHideEntriesAndBanPlayers) {
  Start({"--content", course_.string(), "--verifier", MIRO_VERIFIER_BINARY},
        {"/usr/bin/env", "MIRO_RANK_ADMIN_TOKEN=op-token-123"});
  const long long score = ScoreOf(finished_);
  const Player cheat = MakePlayer(3);
  ASSERT_EQ(SubmitRun(cheat, score, finished_).status, 200);
  const std::string hide = "/v1/admin/boards/0/entries/" + cheat.id + "/hide";
  EXPECT_EQ(PostRaw(hide, "").status, 401);
  httplib::Headers wrong{{"Authorization", "Bearer op-token-12"}};
  EXPECT_EQ(ToReply(Http().Post(hide.c_str(), wrong, "", "application/json")).status, 401);
  // The command-line tool, with the token in its environment.
  const std::string tool =
      std::string("MIRO_RANK_ADMIN_TOKEN=op-token-123 python3 ") + MIRO_DEPLOY_DIR +
      "/../tools/miro-rank-admin --server http://127.0.0.1:" + std::to_string(Server().Port());
  EXPECT_EQ(std::system((tool + " hide 0 " + cheat.id + " > /dev/null").c_str()), 0);
  EXPECT_EQ(Get("/v1/boards/0/top").body["entries"], json::array());
  EXPECT_EQ(Get("/v1/boards/0/entries/" + cheat.id + "/replay").status, 404);
  EXPECT_EQ(std::system((tool + " ban " + cheat.id + " > /dev/null").c_str()), 0);
  Reply banned = SubmitRun(cheat, score, finished_);
  EXPECT_EQ(banned.status, 403);
  EXPECT_EQ(banned.body["error"]["code"], "banned");
  // Without the token in its environment the server has no admin API.
  Start({"--content", course_.string(), "--verifier", MIRO_VERIFIER_BINARY});
  httplib::Headers right{{"Authorization", "Bearer op-token-123"}};
  EXPECT_EQ(ToReply(Http().Post(hide.c_str(), right, "", "application/json")).status, 404);
}

INSTANTIATE_TEST_SUITE_P(Stores, Verification, ::testing::Values("sqlite", "redis"), StoreName);

// On Redis, verification jobs go through a stream to verifiers anywhere; one killed in the
// middle of a job leaves it to another.
class RedisVerification : public Verification {};

TEST_P(RedisVerification, AVerifierKilledDuringAJobLeavesItToAnother) {
  // No verifier of the server's own: two others, the first slow enough to be killed mid-job.
  Start({"--content", course_.string(), "--verifier", MIRO_VERIFIER_BINARY, "--verifiers", "0",
         "--claim-after-ms", "500", "--verify-wait-ms", "20000"});
  auto verifier = [&](const char* name, std::vector<std::string> more) {
    std::vector<std::string> argv = {MIRO_VERIFIER_BINARY,
                                     "--content",
                                     course_.string(),
                                     "--redis",
                                     redis_->Address(),
                                     "--name",
                                     name};
    argv.insert(argv.end(), more.begin(), more.end());
    return std::make_unique<ChildProcess>(argv, dir_.Path() / (std::string(name) + ".log"));
  };
  auto first = verifier("first", {"--hold-ms", "60000"});
  const long long score = ScoreOf(finished_);
  auto answer = std::async(std::launch::async,
                           [&] { return SubmitRunAside(MakePlayer(5), score, finished_); });
  // Until the first verifier holds the job.
  RedisClient redis(redis_->Address(), "", 1, 2000ms);
  auto pending = [&] {
    const RedisValue v = redis.Command({"XPENDING", "miro:rank:verify:jobs", "verifiers"});
    return v.items.empty() ? 0LL : v.items[0].integer;
  };
  const auto until = std::chrono::steady_clock::now() + 20s;
  while (pending() == 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(20ms);
  ASSERT_EQ(pending(), 1);
  first->Signal(SIGKILL);
  first->Wait(5s);
  auto second = verifier("second", {"--claim-after-ms", "500"});
  const Reply r = answer.get();
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.body["best"], score);
  // The verifier gives its answer before it acknowledges the job (so that a verifier killed
  // between the two leaves the job to another, not the answer lost): the job goes a moment later.
  const auto acknowledged = std::chrono::steady_clock::now() + 10s;
  while (pending() != 0 && std::chrono::steady_clock::now() < acknowledged)
    std::this_thread::sleep_for(20ms);
  EXPECT_EQ(pending(), 0);
  EXPECT_EQ(Get("/v1/boards/0/top").body["entries"].size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Stores, RedisVerification, ::testing::Values("redis"), StoreName);

}  // namespace
}  // namespace rank::test
