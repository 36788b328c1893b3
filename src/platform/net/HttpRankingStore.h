#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/net/RankingStore.h"

namespace httplib {
class Client;
}

namespace miro {

/// A ranking server's address, split: "http://127.0.0.1:8080/game" gives scheme "http", host
/// "127.0.0.1", port 8080 and prefix "/game".
struct ServerAddress {
  std::string scheme;
  std::string host;
  int port = 0;
  std::string prefix;
};

/// Longer server addresses are refused.
inline constexpr size_t kMaxServerUrlLength = 2048;

/// Reads an http or https address with no user, query or fragment part; nullopt when it is not
/// one (or is longer than kMaxServerUrlLength).
std::optional<ServerAddress> ParseServerAddress(const std::string& url);

/// The online board: the ranking server's HTTP API (/v1, JSON). Every reply is checked before
/// it is used: a reply that is too large, not JSON or of the wrong shape is an error, and no
/// answer at all (refused, timed out) is offline.
class HttpRankingStore final : public RankingStore {
 public:
  struct Timeouts {
    int connectMs = 3000;
    int readMs = 5000;
    int writeMs = 5000;
    /// The whole request, answer included: the read timeout starts again at every byte, so a
    /// server that drips its answer would otherwise hold the request for ever.
    int requestMs = 10000;
  };
  /// Replies larger than this are cut off and refused.
  static constexpr size_t kMaxReplyBytes = 256 * 1024;

  HttpRankingStore(ServerAddress address, Timeouts timeouts);
  HttpRankingStore(ServerAddress address) : HttpRankingStore(std::move(address), Timeouts{}) {}
  ~HttpRankingStore() override;

  std::vector<RankingEntry> Top(int board, int limit) override;
  std::vector<RankingEntry> Around(int board, const RankingPlayer& player, int count) override;
  using RankingStore::Submit;
  RankingSubmitReply Submit(int board, const RankingPlayer& player, int64_t score,
                            const std::string& replay) override;
  bool IsOwn(const RankingEntry& entry, const RankingPlayer& player) const override {
    return !player.playerId.empty() && entry.playerId == player.playerId;
  }
  std::vector<std::string> TakeNotices() override { return std::exchange(notices, {}); }
  void Cancel() override;

 private:
  struct Reply;
  Reply send(const std::string& method, const std::string& path, const std::string& body);
  httplib::Client& client();

  ServerAddress address;
  Timeouts timeouts;
  std::mutex httpMutex;  // guards http: Cancel and the deadline stop it from other threads
  std::unique_ptr<httplib::Client> http;
  bool cancelled = false;  // under httpMutex
  std::vector<std::string> notices;
};

}  // namespace miro
