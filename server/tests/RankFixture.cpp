/*
 * Runs the server process for a test and talks to it over HTTP. Start settles the flags and the
 * store, and remembers them for Restart, so Start has to come first. Requests go through one
 * client made on first use, and their results come back as plain replies.
 */
#include "RankFixture.h"

namespace rank::test {

Reply ToReply(const httplib::Result& result) {
  Reply reply;
  // Without a response the status stays 0 and the body null.
  if (!result) return reply;
  reply.status = result->status;
  // With exceptions off, a body that is not JSON becomes a discarded value.
  reply.body = nlohmann::json::parse(result->body, nullptr, false);
  reply.retryAfter = result->get_header_value("Retry-After");
  return reply;
}

ServerProcess& RankTest::Start(std::vector<std::string> args, std::vector<std::string> launcher) {
  std::vector<std::string> full{"--player-rate", "0", "--address-rate", "0",
                                "--read-rate",   "0", "--sync",         "normal"};
  if (OnRedis()) {
    if (!redis_) redis_ = std::make_unique<RedisProcess>(dir_.Path());
    full.insert(full.end(), {"--redis", redis_->Address()});
  } else {
    full.insert(full.end(), {"--db", (dir_.Path() / "ranks.db").string()});
  }
  full.insert(full.end(), args.begin(), args.end());
  lastArgs_ = full;
  lastLauncher_ = launcher;
  client_.reset();
  // Destroyed before the new process is built; assigning alone would construct the new one first,
  // with the old object still in place.
  server_.reset();
  server_ = std::make_unique<ServerProcess>(dir_.Path(), full, launcher);
  return *server_;
}

ServerProcess& RankTest::Restart() {
  client_.reset();
  server_.reset();
  server_ = std::make_unique<ServerProcess>(dir_.Path(), lastArgs_, lastLauncher_);
  return *server_;
}

httplib::Client& RankTest::Http() {
  if (!client_) client_ = server_->Client();
  return *client_;
}

Reply RankTest::Submit(const Player& p, const std::string& name, long long score, int board) {
  nlohmann::json body{{"playerId", p.id}, {"secret", p.secret}, {"name", name}, {"score", score}};
  return PostRaw("/v1/boards/" + std::to_string(board) + "/scores", body.dump());
}

Reply RankTest::Get(const std::string& path) {
  return ToReply(Http().Get(path.c_str()));
}

Reply RankTest::PostRaw(const std::string& path, const std::string& body) {
  return ToReply(Http().Post(path.c_str(), body, "application/json"));
}

std::string StoreName(const ::testing::TestParamInfo<std::string>& info) {
  return info.param;
}

}  // namespace rank::test
