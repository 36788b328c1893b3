#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "GuardedServer.h"
#include "RateLimiter.h"
#include "Store.h"

namespace rank {

struct ApiSettings {
  std::int64_t maxScore = 100'000'000;
  std::size_t maxBodyBytes = 4096;
  bool trustForwardedFor = false;  // behind a load balancer that sets X-Forwarded-For
};

struct RateLimiters {
  std::unique_ptr<RateLimiter> submitsPerPlayer;
  std::unique_ptr<RateLimiter> submitsPerAddress;
  std::unique_ptr<RateLimiter> readsPerAddress;
};

// The /v1 routes, the board page and the request log, installed on a server.
class RankApi final {
 public:
  RankApi(RankStore& store, ApiSettings settings, RateLimiters limiters);

  void Install(GuardedServer& server);

 private:
  void Health(const httplib::Request& req, httplib::Response& res);
  void SubmitScore(const httplib::Request& req, httplib::Response& res);
  void TopOfBoard(const httplib::Request& req, httplib::Response& res);
  void AroundPlayer(const httplib::Request& req, httplib::Response& res);
  void OnePlayer(const httplib::Request& req, httplib::Response& res);
  void SearchName(const httplib::Request& req, httplib::Response& res);

  // False (and the 429 written) when the read limit of the caller's address is spent.
  bool AllowRead(const httplib::Request& req, httplib::Response& res);
  std::string ClientAddress(const httplib::Request& req) const;

  RankStore& store_;
  ApiSettings settings_;
  RateLimiters limiters_;
};

}  // namespace rank
