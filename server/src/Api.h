#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Http.h"
#include "RateLimiter.h"
#include "StaticFiles.h"
#include "Store.h"
#include "StoreHealth.h"
#include "TopCache.h"
#include "Verification.h"

namespace rank {

struct ApiSettings {
  std::int64_t maxScore = 100'000'000;
  std::size_t maxReplayBytes = 65536;  // largest replay a submit may carry
  int retryAfterSeconds = 5;           // told to clients while the store cannot take writes
  // How long a board's first page is answered again when another process may have written.
  std::chrono::milliseconds topCacheTtl{250};
};

struct RateLimiters {
  std::unique_ptr<RateLimiter> submitsPerPlayer;
  std::unique_ptr<RateLimiter> submitsPerAddress;
  std::unique_ptr<RateLimiter> readsPerAddress;
};

// The /v1 routes, the board page and the web build at /play/. The client's address is the
// request's (after trusted proxies: HttpServer).
class RankApi final {
 public:
  // `web` may be null: no /play/. `verifier` may be null: scores are ranked as sent, without a
  // replay. An empty `adminToken` turns the admin API off.
  RankApi(RankStore& store, StoreHealth& health, ApiSettings settings, RateLimiters limiters,
          std::unique_ptr<StaticFiles> web, Verifier* verifier = nullptr,
          std::string adminToken = {});

  // Answers the health check and a kept first page on the I/O thread (neither waits for the
  // store); false for every other request.
  bool Quick(const HttpRequest& req, HttpResponse& res);
  // Every other request, on a worker; answered through `reply` (a submit's once it is written).
  void Handle(const HttpRequest& req, HttpResponse& res, HttpReply reply);

 private:
  void Health(HttpResponse& res);
  // A board's first page as the cache keeps it, answered on the I/O thread when the read limit
  // is kept in memory; false for the worker to answer.
  bool KeptFirstPage(const HttpRequest& req, HttpResponse& res);
  // Every request but a submit.
  void Answer(const HttpRequest& req, HttpResponse& res, const std::vector<std::string>& parts);
  // The submit's checks (throwing a refusal), then its write, whose outcome goes to `reply`.
  void SubmitScore(const HttpRequest& req, HttpResponse& res, const HttpReply& reply);
  // The answer to what a handler threw.
  void WriteFailure(HttpResponse& res, std::exception_ptr failure);
  void TopOfBoard(const HttpRequest& req, HttpResponse& res);
  void AroundPlayer(const HttpRequest& req, HttpResponse& res, const std::string& id);
  void OnePlayer(const HttpRequest& req, HttpResponse& res, const std::string& id);
  void SearchName(const HttpRequest& req, HttpResponse& res);
  void EntryReplay(const HttpRequest& req, HttpResponse& res, const std::string& id);
  // The submit's replay, re-played: throws the refusal unless it may be ranked.
  std::string VerifiedReplay(const nlohmann::json& body, int board, std::int64_t score);
  // /v1/admin/...: hide an entry, ban a player.
  void Admin(const HttpRequest& req, HttpResponse& res, const std::vector<std::string>& parts);
  void ServePage(const HttpRequest& req, HttpResponse& res);

  // Throws the 429 when the read limit of the caller's address is spent.
  void TakeRead(const HttpRequest& req);

  RankStore& store_;
  StoreHealth& health_;
  ApiSettings settings_;
  RateLimiters limiters_;
  std::unique_ptr<StaticFiles> web_;
  TopCache topCache_;
  Verifier* verifier_;
  std::string adminToken_;
};

}  // namespace rank
