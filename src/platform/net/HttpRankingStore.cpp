/*
 * Reads and submits ranking boards over HTTP with JSON bodies. ParseServerAddress splits a
 * configured URL into the parts a store is built from; Top, Around and Submit build paths for
 * send, which makes the request and turns the outcome into a Reply or a thrown RankingFailure.
 * IntField, TextField and Entries then check type and range before values are handed on, and both
 * board reads append notices about skipped entries.
 */
#include "platform/net/HttpRankingStore.h"

#include <cctype>
#include <nlohmann/json.hpp>
#include <string_view>

#include "platform/net/RankingName.h"
#include "platform/store/Crypto.h"

namespace miro {

using nlohmann::json;

namespace {

bool HostChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-';
}
// No '%', '?' or '#' here, so a configured prefix cannot hold escapes or start a query ahead of
// the paths the store appends.
bool PathChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '~' ||
         c == '/' || c == '-';
}

}  // namespace

// Strips scheme, host and port off the front of rest in turn; whatever does not fit gives nullopt.
// After the host, ":8443/rank/" ends as port 8443 and prefix "/rank".
std::optional<ServerAddress> ParseServerAddress(const std::string& url) {
  // Read by hand, one pass: a setting of any length costs its length and no stack.
  if (url.size() > kMaxServerUrlLength) return std::nullopt;
  ServerAddress a;
  std::string_view rest = url;
  for (const char* scheme : {"http", "https"}) {
    // The "://" is part of the match, so "http" does not also match an https URL.
    const std::string prefix = std::string(scheme) + "://";
    if (rest.starts_with(prefix)) {
      a.scheme = scheme;
      rest.remove_prefix(prefix.size());
    }
  }
  if (a.scheme.empty()) return std::nullopt;
  size_t end = 0;
  if (rest.starts_with('[')) {  // an IPv6 address
    end = rest.find(']');
    if (end == std::string_view::npos || end == 1) return std::nullopt;
    for (char c : rest.substr(1, end - 1)) {
      if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.')
        return std::nullopt;
    }
    // Steps past the ']', so the brackets stay in the host.
    ++end;
  } else {
    while (end < rest.size() && HostChar(rest[end])) ++end;
    if (end == 0) return std::nullopt;
  }
  a.host = std::string(rest.substr(0, end));
  rest.remove_prefix(end);
  a.port = a.scheme == "https" ? 443 : 80;
  if (rest.starts_with(':')) {
    rest.remove_prefix(1);
    size_t digits = 0;
    while (digits < rest.size() && std::isdigit(static_cast<unsigned char>(rest[digits]))) ++digits;
    // Five digits at most keep stoi from overflowing; 0 and 65536 to 99999 fall to the range check
    // below.
    if (digits == 0 || digits > 5) return std::nullopt;
    a.port = std::stoi(std::string(rest.substr(0, digits)));
    rest.remove_prefix(digits);
  }
  if (a.port < 1 || a.port > 65535) return std::nullopt;
  // Whatever stopped the host or port scan must be a path or the end, so "user@host" is refused
  // here.
  if (!rest.empty() && rest.front() != '/') return std::nullopt;
  for (char c : rest) {
    if (!PathChar(c)) return std::nullopt;
  }
  // Trailing slashes go because the store's own paths begin with one; a lone "/" becomes an empty
  // prefix.
  a.prefix = std::string(rest);
  while (!a.prefix.empty() && a.prefix.back() == '/') a.prefix.pop_back();
  return a;
}

// What send returns: either status 200 with parsed JSON, or the 404 for an unknown player.
struct HttpRankingStore::Reply {
  int status = 0;
  json body;
  std::string retryAfter;
};

namespace {

// The text passed in completes a sentence, so it must follow on from "reply", as "is not JSON"
// does.
[[noreturn]] void BadReply(const std::string& what) {
  throw RankingFailure(RankingFailure::Kind::Error, "bad_reply",
                       "the ranking server's reply " + what);
}

int64_t IntField(const json& j, const char* key, int64_t low, int64_t high) {
  if (!j.is_object() || !j.contains(key) || !j[key].is_number_integer()) {
    BadReply(std::string("has no whole number \"") + key + "\"");
  }
  // An unsigned number past int64_t's maximum turns negative here; as the callers pass a low of 0
  // or 1, the range check refuses it.
  const int64_t v = j[key].get<int64_t>();
  if (v < low || v > high) BadReply(std::string("has \"") + key + "\" out of range");
  return v;
}

std::string TextField(const json& j, const char* key, size_t maxBytes) {
  if (!j.is_object() || !j.contains(key) || !j[key].is_string()) {
    BadReply(std::string("has no text \"") + key + "\"");
  }
  std::string v = j[key].get<std::string>();
  if (v.size() > maxBytes) BadReply(std::string("has \"") + key + "\" too long");
  return v;
}

/// The entries of a board's reply. One entry that cannot be shown (a name that breaks the name
/// rule, a field missing or out of range) is left out with a notice; the rest of the board is
/// shown. A reply that is no list of entries is refused whole.
std::vector<RankingEntry> Entries(const json& body, size_t most,
                                  std::vector<std::string>& notices) {
  if (!body.is_object() || !body.contains("entries") || !body["entries"].is_array()) {
    BadReply("has no \"entries\" list");
  }
  const json& list = body["entries"];
  if (list.size() > most) BadReply("has too many entries");
  std::vector<RankingEntry> entries;
  for (size_t i = 0; i < list.size(); ++i) {
    const json& e = list[i];
    // A throw from BadReply abandons just this entry; push_back comes last, so a half-read entry
    // never joins the list.
    try {
      RankingEntry entry;
      entry.rank = static_cast<int>(IntField(e, "rank", 1, 1000000000));
      entry.playerId = TextField(e, "playerId", 64);
      entry.name = TextField(e, "name", 16 * 4);
      const auto check = CheckRankingName(entry.name);
      if (!check.name) BadReply("has a name that breaks the name rule (" + check.problem + ")");
      entry.score = IntField(e, "score", 0, kRankingScoreMax);
      entries.push_back(std::move(entry));
    } catch (const RankingFailure& f) {
      notices.push_back(std::string(f.what()) + " in entry " + std::to_string(i + 1) +
                        ": that entry is left out");
    }
  }
  return entries;
}

}  // namespace

// The transport is built from the member, since the parameter has been moved from; address must
// therefore be declared before transport in the class.
HttpRankingStore::HttpRankingStore(ServerAddress a, Timeouts t)
    : address(std::move(a)), transport(address, t) {}

HttpRankingStore::~HttpRankingStore() = default;

HttpRankingStore::Reply HttpRankingStore::send(const std::string& method, const std::string& path,
                                               const std::string& body) {
  const HttpAnswer answer = transport.Send(method, address.prefix + path, body, kMaxReplyBytes);
  // Checked before answered, so an oversized reply counts as bad_reply and not as offline.
  if (answer.tooLarge) BadReply("is larger than " + std::to_string(kMaxReplyBytes) + " bytes");
  if (!answer.answered) {
    throw RankingFailure(RankingFailure::Kind::Offline, "offline",
                         "no answer from the ranking server at " + address.host + ":" +
                             std::to_string(address.port) + " (" + answer.why + ")");
  }
  Reply reply;
  reply.status = answer.status;
  reply.retryAfter = answer.retryAfter;
  // With exceptions off, bad JSON yields a discarded value. A 200 then fails, while a 503 with an
  // HTML page is no object below and keeps the code "http_503".
  reply.body = json::parse(answer.body, nullptr, false);
  if (reply.status == 200) {
    if (reply.body.is_discarded()) BadReply("is not JSON");
    return reply;
  }
  // A refusal: the error code when the body has one, the status otherwise.
  std::string code = "http_" + std::to_string(reply.status);
  std::string message;
  const json& b = reply.body;
  if (b.is_object() && b.contains("error") && b["error"].is_object()) {
    const json& e = b["error"];
    if (e.contains("code") && e["code"].is_string() && e["code"].get<std::string>().size() <= 40) {
      code = e["code"].get<std::string>();
    }
    if (e.contains("message") && e["message"].is_string())
      message = e["message"].get<std::string>().substr(0, 200);
  }
  if (reply.status == 404 && code == "unknown_player") return reply;  // an answer, not a failure
  RankingFailure failure(RankingFailure::Kind::Error, code,
                         "the ranking server refused " + method + " " + path + " with " +
                             std::to_string(reply.status) + " " + code +
                             (message.empty() ? "" : ": " + message));
  // Only whole seconds are taken, not the header's date form; five digits at most (99999) keep
  // stoi in range.
  if (!reply.retryAfter.empty() && reply.retryAfter.size() < 6 &&
      reply.retryAfter.find_first_not_of("0123456789") == std::string::npos) {
    failure.retryAfterSeconds = std::stoi(reply.retryAfter);
  }
  throw failure;
}

std::vector<RankingEntry> HttpRankingStore::Top(int board, int limit) {
  const Reply r = send(
      "GET", "/v1/boards/" + std::to_string(board) + "/top?limit=" + std::to_string(limit), "");
  return Entries(r.body, static_cast<size_t>(limit), notices);
}

std::vector<RankingEntry> HttpRankingStore::Around(int board, const RankingPlayer& player,
                                                   int count) {
  // The id goes into the path: only the 32 lowercase hex digits that ids are made of.
  if (player.playerId.size() != 32 ||
      player.playerId.find_first_not_of("0123456789abcdef") != std::string::npos) {
    return {};
  }
  const Reply r = send("GET",
                       "/v1/boards/" + std::to_string(board) + "/around/" + player.playerId +
                           "?count=" + std::to_string(count),
                       "");
  // For any other 404 send has thrown, so this one means an unknown player, who has no neighbours
  // to show.
  if (r.status == 404) return {};
  // Room for count neighbours on each side and the player: a count of 5 allows 11 entries.
  return Entries(r.body, static_cast<size_t>(2 * count + 1), notices);
}

RankingSubmitReply HttpRankingStore::Submit(int board, const RankingPlayer& player, int64_t score,
                                            const std::string& replay) {
  json body = {{"playerId", player.playerId},
               {"secret", player.secret},
               {"name", player.name},
               {"score", score}};
  // JSON text must be UTF-8 and dump throws on other bytes, so the replay goes as Base64; an empty
  // one leaves the key out.
  if (!replay.empty()) body["replay"] = Base64Encode(ToBytes(replay));
  const Reply r = send("POST", "/v1/boards/" + std::to_string(board) + "/scores", body.dump());
  // Reached with the unknown-player 404, which send returns instead of throwing.
  if (r.status != 200) BadReply("to a submit has status " + std::to_string(r.status));
  RankingSubmitReply reply;
  reply.best = IntField(r.body, "best", 0, kRankingScoreMax);
  reply.rank = static_cast<int>(IntField(r.body, "rank", 1, 1000000000));
  if (!r.body.contains("improved") || !r.body["improved"].is_boolean())
    BadReply("has no \"improved\"");
  reply.improved = r.body["improved"].get<bool>();
  return reply;
}

}  // namespace miro
