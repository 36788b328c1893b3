#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rank {

// One request as the handlers see it, read whole by the HTTP layer (HttpServer).
struct HttpRequest {
  std::string method;                        // "GET", "POST", "HEAD", ...
  std::string target;                        // as sent: path and query, still percent-encoded
  std::string path;                          // decoded
  std::map<std::string, std::string> query;  // decoded; the last value wins
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case, in order
  std::string body;
  std::string peerAddress;    // the connection's remote address
  std::string clientAddress;  // the client's, after trusted proxies (ForwardedFor)

  // The first value of a header (name in lower case), or nullopt.
  std::optional<std::string_view> Header(std::string_view name) const;
  std::optional<std::string> Query(const std::string& key) const;
};

// The answer: a body in memory, or a file sent from disk.
struct HttpResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::optional<std::filesystem::path> file;  // sent in place of body when set

  void SetHeader(std::string name, std::string value);
  void SetContent(std::string content, std::string contentType);
};

// Sends a handler's response on its connection once it is filled in, from any thread: before
// the handler returns, or after it, for an answer that waits on something else (a submit on its
// group's commit). Copies share one send; the first Send counts. When the last copy goes
// without a Send, the client is answered 500, never left waiting.
class HttpReply final {
 public:
  // `send(true)` sends the response as filled in; `send(false)` answers that it failed.
  explicit HttpReply(std::function<void(bool filled)> send);
  void Send() const;

 private:
  struct Once;
  std::shared_ptr<Once> once_;
};

// Percent-decoding of a path (no '+'), or nullopt for a broken escape.
std::optional<std::string> DecodePath(std::string_view text);

// The query's keys and values, decoded ('+' is a space); nullopt for a broken escape.
std::optional<std::map<std::string, std::string>> ParseQuery(std::string_view text);

// A request field made safe for a one-line log: printable ASCII passes, everything else
// (line breaks, quotes, backslashes, bytes past ASCII) is written \xHH.
std::string LogEscape(std::string_view text);

}  // namespace rank
