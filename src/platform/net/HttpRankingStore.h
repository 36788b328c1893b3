#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/net/RankingStore.h"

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

/// What came back for one HTTP request, however it travelled.
struct HttpAnswer {
  bool answered = false;  // false: no answer at all (refused, timed out, offline)
  std::string why;        // when not answered, for the log
  bool tooLarge = false;  // the body passed the limit and was cut off
  int status = 0;
  std::string body;
  std::string retryAfter;  // the Retry-After header, or empty
};

/// How the online board's requests travel: cpp-httplib on the desktop (blocking, on the ranking
/// client's thread), the browser's fetch in a page (HttpTransportDesktop.cpp,
/// HttpTransportWeb.cpp).
class HttpTransport {
 public:
  struct Timeouts {
    int connectMs = 3000;
    int readMs = 5000;
    int writeMs = 5000;
    /// The whole request, answer included: the read timeout starts again at every byte, so a
    /// server that drips its answer would otherwise hold the request for ever.
    int requestMs = 10000;
  };
  HttpTransport(const ServerAddress& address, Timeouts timeouts);
  ~HttpTransport();
  HttpTransport(const HttpTransport&) = delete;
  HttpTransport& operator=(const HttpTransport&) = delete;

  /// Sends a request (a JSON body when not empty) and gives what came back, at most maxBytes of
  /// body. In a page, throws RankingPending until the answer has come; the same request asked
  /// again then gets it, until Forget.
  HttpAnswer Send(const std::string& method, const std::string& path, const std::string& body,
                  size_t maxBytes);
  /// Lets the kept answers go (a page's).
  void Forget();
  /// From another thread: cuts a request in flight off (it comes back unanswered), and every
  /// later one. A page has no other thread: there it does nothing.
  void Cancel();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl;
};

/// The online board: the ranking server's HTTP API (/v1, JSON). Every reply is checked before
/// it is used: a reply that is too large, not JSON or of the wrong shape is an error, and no
/// answer at all (refused, timed out) is offline.
class HttpRankingStore final : public RankingStore {
 public:
  using Timeouts = HttpTransport::Timeouts;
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
  void ForgetAnswers() override { transport.Forget(); }
  void Cancel() override { transport.Cancel(); }

 private:
  struct Reply;
  Reply send(const std::string& method, const std::string& path, const std::string& body);

  ServerAddress address;
  HttpTransport transport;
  std::vector<std::string> notices;  // entries left out of the replies so far
};

}  // namespace miro
