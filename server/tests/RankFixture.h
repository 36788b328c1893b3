#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "ServerProcess.h"

namespace rank::test {

struct Player {
  std::string id;
  std::string secret;
};

// A player id and secret made from a number, as the client would make them at random.
inline Player MakePlayer(unsigned n) {
  char id[33];
  char secret[65];
  std::snprintf(id, sizeof(id), "%016x%016x", 0xabcdu, n);
  std::snprintf(secret, sizeof(secret), "%032x%032x", n * 7919u + 1u, 0x5ec1u);
  return {id, secret};
}

struct Reply {
  int status = 0;
  nlohmann::json body;
  std::string retryAfter;
};

Reply ToReply(const httplib::Result& result);

// One test's server, on the store the test is instantiated with, with its own files (and its
// own redis-server).
class RankTest : public ::testing::TestWithParam<std::string> {
 protected:
  bool OnRedis() const { return GetParam() == "redis"; }

  // Starts the server; rate limits are off unless `args` sets them.
  ServerProcess& Start(std::vector<std::string> args = {}, std::vector<std::string> launcher = {});
  // Starts it again on the same store, after a stop or a kill.
  ServerProcess& Restart();

  ServerProcess& Server() { return *server_; }
  httplib::Client& Http();

  Reply Submit(const Player& p, const std::string& name, long long score, int board = 0);
  Reply Get(const std::string& path);
  Reply PostRaw(const std::string& path, const std::string& body);

  TempDir dir_;
  std::vector<std::string> lastArgs_;
  std::vector<std::string> lastLauncher_;
  std::unique_ptr<RedisProcess> redis_;
  std::unique_ptr<ServerProcess> server_;
  std::unique_ptr<httplib::Client> client_;
};

std::string StoreName(const ::testing::TestParamInfo<std::string>& info);

}  // namespace rank::test
