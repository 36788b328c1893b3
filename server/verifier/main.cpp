// miro-verifier: re-plays submitted runs with the game's own simulation, for the ranking server.
//
//   miro-verifier --content DIR [--content DIR...] --stdio
//   miro-verifier --content DIR [--content DIR...] --redis HOST:PORT [--prefix P] [--name N]
//
// With --stdio (how the server runs its own verifiers) it reads one replay a line, in Base64,
// and answers each with one line of JSON (verifier::Judge), after a first "ready" line naming
// the content hashes it verifies. With --redis it takes jobs from the stream P"verify:jobs" as
// one of the consumer group "verifiers", with verifiers on other machines: each job's verdict is
// pushed to the list the job names, then the job is acknowledged. A job that a verifier took and
// never acknowledged (it died) is taken over by another once it has waited --claim-after-ms.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "RedisClient.h"
#include "Store.h"
#include "Verdict.h"
#include "frame/GameComponents.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/Log.h"
#include "platform/store/Crypto.h"

namespace {

volatile std::sig_atomic_t stopping = 0;
extern "C" void Stop(int) {
  stopping = 1;
}

struct Args {
  std::vector<std::filesystem::path> contents;
  bool stdio = false;
  std::string redis;
  std::string prefix = "miro:rank:";
  std::string name;
  VerifyBudget budget{.maxFrames = 60u * 60 * 60, .maxSeconds = 20};
  int claimAfterMs = 15000;
  int holdMs = 0;  // a pause after taking a job, for tests of a verifier that dies mid-job
};

const char* kUsage =
    "usage: miro-verifier --content DIR [--content DIR...] (--stdio | --redis HOST:PORT)\n"
    "         [--prefix P] [--name NAME] [--max-frames N] [--max-seconds S]\n"
    "         [--claim-after-ms MS] [--hold-ms MS]\n"
    "Re-plays submitted runs with the game's simulation against each content folder given.\n"
    "  --stdio             jobs on standard input: one Base64 replay a line; one JSON line each\n"
    "  --redis HOST:PORT   jobs from the Redis stream PREFIX\"verify:jobs\" (consumer group\n"
    "                      \"verifiers\"); the password, if any, from MIRO_RANK_REDIS_PASSWORD\n"
    "  --prefix P          the key prefix the ranking server uses (default \"miro:rank:\")\n"
    "  --name NAME         this verifier's name in the group (default: host and process id)\n"
    "  --max-frames N      longest run verified, in frames (default 216000: an hour)\n"
    "  --max-seconds S     time one re-play may take (default 20)\n"
    "  --claim-after-ms MS take over a job another verifier has held this long (default 15000)\n"
    "  --hold-ms MS        wait this long after taking a job (for tests)\n";

bool Parse(int argc, char** argv, Args& a) {
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (flag == "-h" || flag == "--help") {
      std::cout << kUsage;
      std::exit(0);
    }
    if (flag == "--stdio") {
      a.stdio = true;
      continue;
    }
    if (i + 1 >= argc) return false;
    const std::string value = argv[++i];
    try {
      if (flag == "--content") {
        a.contents.emplace_back(value);
      } else if (flag == "--redis") {
        a.redis = value;
      } else if (flag == "--prefix") {
        a.prefix = value;
      } else if (flag == "--name") {
        a.name = value;
      } else if (flag == "--max-frames") {
        a.budget.maxFrames = static_cast<uint32_t>(std::stoul(value));
      } else if (flag == "--max-seconds") {
        a.budget.maxSeconds = std::stod(value);
      } else if (flag == "--claim-after-ms") {
        a.claimAfterMs = std::stoi(value);
      } else if (flag == "--hold-ms") {
        a.holdMs = std::stoi(value);
      } else {
        return false;
      }
    } catch (const std::exception&) {
      return false;
    }
  }
  return !a.contents.empty() && (a.stdio != !a.redis.empty()) && a.claimAfterMs > 0;
}

std::string JudgeBase64(const std::string& line, const std::vector<verifier::GameContent>& contents,
                        const VerifyBudget& budget) {
  miro::Bytes bytes;
  try {
    bytes = miro::Base64Decode(line);
  } catch (const std::exception&) {
    return R"({"verdict":"bad_replay","detail":"not Base64"})";
  }
  return verifier::Judge(miro::ToText(bytes), contents, budget);
}

int RunStdio(const Args& a, const std::vector<verifier::GameContent>& contents) {
  std::cout << verifier::ReadyJson(contents) << std::endl;
  for (std::string line; !stopping && std::getline(std::cin, line);) {
    if (a.holdMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(a.holdMs));
    std::cout << JudgeBase64(line, contents, a.budget) << std::endl;
  }
  return 0;
}

/// The jobs of a stream reply: (id, replay, reply list) for each entry with both fields.
struct Job {
  std::string id;
  std::string replay;
  std::string reply;
};
std::vector<Job> JobsOf(const rank::RedisValue& entries) {
  std::vector<Job> jobs;
  for (const rank::RedisValue& entry : entries.items) {
    if (entry.items.size() < 2) continue;
    Job job{entry.items[0].text, {}, {}};
    const auto& fields = entry.items[1].items;
    for (size_t i = 0; i + 1 < fields.size(); i += 2) {
      if (fields[i].text == "replay") job.replay = fields[i + 1].text;
      if (fields[i].text == "reply") job.reply = fields[i + 1].text;
    }
    if (!job.reply.empty()) jobs.push_back(std::move(job));
  }
  return jobs;
}

int RunRedis(const Args& a, const std::vector<verifier::GameContent>& contents) {
  const char* password = std::getenv("MIRO_RANK_REDIS_PASSWORD");
  rank::RedisClient redis(a.redis, password ? password : "", 1, std::chrono::seconds(10));
  const std::string stream = a.prefix + "verify:jobs";
  const std::string group = "verifiers";
  std::string name = a.name;
  if (name.empty()) {
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    name = std::string(host) + "-" + std::to_string(getpid());
  }
  std::cerr << "miro-verifier: " << name << " takes jobs from " << stream << " on " << a.redis
            << "\n";
  bool grouped = false;
  while (!stopping) {
    try {
      if (!grouped) {
        // From the stream's start: jobs queued before any verifier was there are taken too.
        const rank::RedisValue made =
            redis.Command({"XGROUP", "CREATE", stream, group, "0", "MKSTREAM"});
        if (made.type == rank::RedisValue::Type::Error && made.text.find("BUSYGROUP") != 0)
          throw std::runtime_error(made.text);
        grouped = true;
      }
      // First a job that a verifier took and never finished; else a new one.
      std::vector<Job> jobs;
      const rank::RedisValue claimed = redis.Command(
          {"XAUTOCLAIM", stream, group, name, std::to_string(a.claimAfterMs), "0-0", "COUNT", "1"});
      if (claimed.items.size() >= 2) jobs = JobsOf(claimed.items[1]);
      if (jobs.empty()) {
        const rank::RedisValue read = redis.Command({"XREADGROUP", "GROUP", group, name, "COUNT",
                                                     "1", "BLOCK", "1000", "STREAMS", stream, ">"});
        if (read.type == rank::RedisValue::Type::Array && !read.items.empty() &&
            read.items[0].items.size() >= 2)
          jobs = JobsOf(read.items[0].items[1]);
      }
      for (const Job& job : jobs) {
        if (a.holdMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(a.holdMs));
        const std::string verdict = verifier::Judge(job.replay, contents, a.budget);
        redis.Command({"LPUSH", job.reply, verdict});
        redis.Command({"EXPIRE", job.reply, "120"});
        redis.Command({"XACK", stream, group, job.id});
        redis.Command({"XDEL", stream, job.id});
      }
    } catch (const std::exception& e) {
      std::cerr << "miro-verifier: " << e.what() << "; trying again\n";
      grouped = false;
      std::this_thread::sleep_for(std::chrono::seconds(1));
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Args a;
  if (!Parse(argc, argv, a)) {
    std::cerr << kUsage;
    return 2;
  }
  struct sigaction action {};
  action.sa_handler = Stop;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  // The runs' own messages are not the verifier's.
  miro::Log::SetConsoleEnabled(false);
  RegisterGameComponents(miro::ComponentRegistry::Global());
  try {
    const auto contents = verifier::LoadContents(a.contents);
    return a.stdio ? RunStdio(a, contents) : RunRedis(a, contents);
  } catch (const std::exception& e) {
    std::cerr << "miro-verifier: " << e.what() << "\n";
    return 1;
  }
}
