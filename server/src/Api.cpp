#include "Api.h"

#include <openssl/sha.h>
#include <spdlog/spdlog.h>

#include <array>
#include <charconv>
#include <nlohmann/json.hpp>
#include <utility>

#include "BoardPage.h"
#include "Validation.h"

namespace rank {
namespace {

using nlohmann::json;

constexpr int kMaxSearchResults = 20;
constexpr int kMaxJsonDepth = 2;

// A refusal with its stable code; thrown inside a handler and written by Guard.
struct ApiError {
  int status;
  std::string code;
  std::string message;
  int retryAfter = 0;
  std::string reason{};  // for bad_name: which part of the name rule refused it
};

void WriteJson(httplib::Response& res, int status, const json& body) {
  res.status = status;
  res.set_content(body.dump(), "application/json; charset=utf-8");
}

void WriteError(httplib::Response& res, const ApiError& e) {
  json error{{"code", e.code}, {"message", e.message}};
  if (!e.reason.empty()) error["reason"] = e.reason;
  if (e.retryAfter > 0) {
    error["retryAfter"] = e.retryAfter;
    res.set_header("Retry-After", std::to_string(e.retryAfter));
  }
  WriteJson(res, e.status, json{{"error", error}});
}

// Runs a handler, turning refusals and store failures into JSON errors. Store messages go to
// the log, never to the client.
template <class Handler>
void Guard(httplib::Response& res, Handler&& handler) {
  try {
    handler();
  } catch (const ApiError& e) {
    WriteError(res, e);
  } catch (const StoreUnavailable& e) {
    spdlog::error("store unavailable: {}", e.what());
    WriteError(res, {503, "unavailable", "The ranking store cannot be reached; try again."});
  } catch (const std::exception& e) {
    spdlog::error("request failed: {}", e.what());
    WriteError(res, {500, "internal", "The server failed to answer."});
  }
}

int BoardOf(const httplib::Request& req) {
  auto board = ParseBoard(req.matches[1].str());
  if (!board) throw ApiError{400, "bad_board", "The board must be a number from 0 to 99."};
  return *board;
}

std::string PlayerOf(const httplib::Request& req) {
  std::string id = req.matches[2].str();
  if (!IsPlayerId(id)) {
    throw ApiError{400, "bad_player", "The player id must be 32 lowercase hex digits."};
  }
  return id;
}

int QueryInt(const httplib::Request& req, const char* key, int fallback, int low, int high) {
  if (!req.has_param(key)) return fallback;
  auto value = ParseIntInRange(req.get_param_value(key), low, high);
  if (!value) {
    throw ApiError{400, "bad_limit",
                   std::string(key) + " must be a number from " + std::to_string(low) + " to " +
                       std::to_string(high) + "."};
  }
  return *value;
}

json EntryJson(const Entry& e) {
  return json{{"rank", e.rank}, {"playerId", e.playerId}, {"name", e.name}, {"score", e.score}};
}

json EntriesJson(const std::vector<Entry>& entries) {
  json list = json::array();
  for (const Entry& e : entries) list.push_back(EntryJson(e));
  return list;
}

// The cursor is "<score>.<seq>" of the page's last entry; clients treat it as opaque.
std::string EncodeCursor(const Entry& last) {
  return std::to_string(last.score) + "." + std::to_string(last.seq);
}

std::optional<Cursor> DecodeCursor(const std::string& text, std::int64_t maxScore) {
  auto dot = text.find('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == text.size() || text.size() > 40) {
    return std::nullopt;
  }
  Cursor cursor;
  const char* begin = text.data();
  const char* end = begin + text.size();
  for (const char* p = begin; p != end; ++p) {
    if ((*p < '0' || *p > '9') && p != begin + dot) return std::nullopt;
  }
  auto [a, ea] = std::from_chars(begin, begin + dot, cursor.score);
  auto [b, eb] = std::from_chars(begin + dot + 1, end, cursor.seq);
  if (ea != std::errc() || eb != std::errc() || a != begin + dot || b != end) return std::nullopt;
  if (cursor.score > maxScore || cursor.seq > (std::int64_t{1} << 53)) return std::nullopt;
  return cursor;
}

std::string Sha256Hex(const std::string& text) {
  std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest.data());
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char byte : digest) {
    hex += kHex[byte >> 4];
    hex += kHex[byte & 15];
  }
  return hex;
}

// The body must be one flat JSON object; nesting deeper than that is refused while parsing,
// before it is built.
json ParseBody(const std::string& body) {
  struct TooDeep {};
  json parsed;
  try {
    parsed = json::parse(body, [](int depth, json::parse_event_t, json&) {
      if (depth > kMaxJsonDepth) throw TooDeep{};
      return true;
    });
  } catch (const TooDeep&) {
    throw ApiError{400, "bad_json", "The body nests too deeply."};
  } catch (const json::exception&) {
    throw ApiError{400, "bad_json", "The body is not valid JSON."};
  }
  if (!parsed.is_object()) throw ApiError{400, "bad_json", "The body must be a JSON object."};
  return parsed;
}

const std::string& StringField(const json& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end() || !it->is_string()) {
    throw ApiError{400, "bad_field", std::string(key) + " must be a string."};
  }
  return it->get_ref<const std::string&>();
}

}  // namespace

RankApi::RankApi(RankStore& store, ApiSettings settings, RateLimiters limiters)
    : store_(store), settings_(settings), limiters_(std::move(limiters)) {}

void RankApi::Install(GuardedServer& server) {
  server.set_payload_max_length(settings_.maxBodyBytes);
  server.Get("/v1/health", [this](auto& req, auto& res) { Health(req, res); });
  server.Post(R"(/v1/boards/([^/]+)/scores)",
              [this](auto& req, auto& res) { SubmitScore(req, res); });
  server.Get(R"(/v1/boards/([^/]+)/top)", [this](auto& req, auto& res) { TopOfBoard(req, res); });
  server.Get(R"(/v1/boards/([^/]+)/around/([^/]+))",
             [this](auto& req, auto& res) { AroundPlayer(req, res); });
  server.Get(R"(/v1/boards/([^/]+)/players/([^/]+))",
             [this](auto& req, auto& res) { OnePlayer(req, res); });
  server.Get(R"(/v1/boards/([^/]+)/search)",
             [this](auto& req, auto& res) { SearchName(req, res); });
  for (const PageFile& file : BoardPageFiles()) {
    server.Get(file.path, [this, &file](const httplib::Request& req, httplib::Response& res) {
      if (!AllowRead(req, res)) return;
      res.set_header(
          "Content-Security-Policy",
          "default-src 'self'; object-src 'none'; base-uri 'none'; frame-ancestors 'none'");
      res.set_header("Cache-Control", "no-cache");
      res.set_content(std::string(file.content), std::string(file.contentType));
    });
  }

  server.set_default_headers({{"X-Content-Type-Options", "nosniff"}});

  // Answers httplib refuses on its own (unknown path, body too large, unreadable request) get
  // the same JSON shape as ours.
  server.set_error_handler(
      httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        switch (res.status) {
          case 404:
            WriteError(res, {404, "not_found", "There is nothing here."});
            break;
          case 413:
            WriteError(res, {413, "body_too_large", "The body is too large."});
            break;
          case 414:
            WriteError(res, {414, "uri_too_long", "The request line is too long."});
            break;
          case 500:
            WriteError(res, {500, "internal", "The server failed to answer."});
            break;
          default:
            WriteError(res, {res.status, "bad_request", "The request cannot be read."});
            break;
        }
        return httplib::Server::HandlerResponse::Handled;
      }));
  server.set_exception_handler(
      [](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        WriteError(res, {500, "internal", "The server failed to answer."});
      });

  // One line per request. Paths only: queries and bodies stay out of the log.
  server.set_logger([](const httplib::Request& req, const httplib::Response& res) {
    if (GuardedServer::RequestRefused()) return;
    spdlog::info("{} {} {} {} {:.2f}ms", req.remote_addr, req.method, req.path, res.status,
                 GuardedServer::RequestMillis());
  });
  server.SetEarlyRefusalLogger([](const EarlyRefusal& r) {
    spdlog::info("{} - - {} {:.2f}ms {}", r.remoteAddr, r.status, r.millis, r.code);
  });
}

std::string RankApi::ClientAddress(const httplib::Request& req) const {
  if (settings_.trustForwardedFor && req.has_header("X-Forwarded-For")) {
    // The last hop is the one our load balancer added; earlier ones are the client's to forge.
    std::string chain = req.get_header_value("X-Forwarded-For");
    auto comma = chain.rfind(',');
    std::string last = comma == std::string::npos ? chain : chain.substr(comma + 1);
    auto first = last.find_first_not_of(' ');
    auto past = last.find_last_not_of(' ');
    if (first != std::string::npos) return last.substr(first, past - first + 1);
  }
  return req.remote_addr;
}

bool RankApi::AllowRead(const httplib::Request& req, httplib::Response& res) {
  bool allowed = true;
  Guard(res, [&] {
    if (int wait = limiters_.readsPerAddress->Take(ClientAddress(req)); wait > 0) {
      allowed = false;
      throw ApiError{429, "rate_limited", "Too many requests; try again later.", wait};
    }
  });
  return allowed;
}

void RankApi::Health(const httplib::Request&, httplib::Response& res) {
  std::string kind(store_.Kind());
  if (store_.Healthy()) {
    WriteJson(res, 200, json{{"status", "ok"}, {"store", kind}});
  } else {
    WriteJson(
        res, 503,
        json{{"status", "unavailable"},
             {"store", kind},
             {"error", {{"code", "unavailable"}, {"message", "The store cannot be reached."}}}});
  }
}

void RankApi::SubmitScore(const httplib::Request& req, httplib::Response& res) {
  Guard(res, [&] {
    std::string address = ClientAddress(req);
    if (int wait = limiters_.submitsPerAddress->Take(address); wait > 0) {
      throw ApiError{429, "rate_limited", "Too many submits from this address; try again later.",
                     wait};
    }
    int board = BoardOf(req);
    json body = ParseBody(req.body);

    Submission s;
    s.board = board;
    s.playerId = StringField(body, "playerId");
    if (!IsPlayerId(s.playerId)) {
      throw ApiError{400, "bad_player", "playerId must be 32 lowercase hex digits."};
    }
    const std::string& secret = StringField(body, "secret");
    if (!IsSecret(secret)) {
      throw ApiError{400, "bad_field", "secret must be 64 lowercase hex digits."};
    }
    auto name = NormaliseName(StringField(body, "name"));
    if (auto* error = std::get_if<NameError>(&name)) {
      throw ApiError{400, "bad_name", error->message, 0, error->reason};
    }
    s.name = std::get<std::string>(std::move(name));
    auto score = body.find("score");
    if (score == body.end() || !score->is_number()) {
      throw ApiError{400, "bad_field", "score must be a number."};
    }
    std::string range =
        "score must be a whole number from 0 to " + std::to_string(settings_.maxScore) + ".";
    if (score->is_number_float()) throw ApiError{400, "bad_score", range};
    if (score->is_number_unsigned()) {
      if (score->get<std::uint64_t>() > static_cast<std::uint64_t>(settings_.maxScore)) {
        throw ApiError{400, "bad_score", range};
      }
      s.score = static_cast<std::int64_t>(score->get<std::uint64_t>());
    } else {
      s.score = score->get<std::int64_t>();
      if (s.score < 0 || s.score > settings_.maxScore) throw ApiError{400, "bad_score", range};
    }
    s.secretHash = Sha256Hex(secret);

    // The player's own limit counts only submits that prove the player: a stranger who knows
    // an id cannot spend it.
    if (store_.CheckSecret(s.playerId, s.secretHash) == SecretCheck::Mismatch) {
      throw ApiError{403, "wrong_secret", "The secret does not match this player."};
    }
    if (int wait = limiters_.submitsPerPlayer->Take(s.playerId); wait > 0) {
      throw ApiError{429, "rate_limited", "Too many submits from this player; try again later.",
                     wait};
    }
    SubmitOutcome outcome = store_.Submit(s);
    if (outcome.wrongSecret) {
      throw ApiError{403, "wrong_secret", "The secret does not match this player."};
    }
    WriteJson(res, 200,
              json{{"board", board},
                   {"playerId", s.playerId},
                   {"name", s.name},
                   {"best", outcome.best},
                   {"rank", outcome.rank},
                   {"improved", outcome.improved}});
  });
}

void RankApi::TopOfBoard(const httplib::Request& req, httplib::Response& res) {
  if (!AllowRead(req, res)) return;
  Guard(res, [&] {
    int board = BoardOf(req);
    int limit = QueryInt(req, "limit", 100, 1, 100);
    std::optional<Cursor> after;
    if (req.has_param("cursor")) {
      after = DecodeCursor(req.get_param_value("cursor"), settings_.maxScore);
      if (!after) throw ApiError{400, "bad_cursor", "The cursor is not one this server gave."};
    }
    TopPage page = store_.Top(board, limit, after);
    json next = nullptr;
    if (page.more && !page.entries.empty()) next = EncodeCursor(page.entries.back());
    WriteJson(res, 200,
              json{{"board", board}, {"entries", EntriesJson(page.entries)}, {"nextCursor", next}});
  });
}

void RankApi::AroundPlayer(const httplib::Request& req, httplib::Response& res) {
  if (!AllowRead(req, res)) return;
  Guard(res, [&] {
    int board = BoardOf(req);
    std::string player = PlayerOf(req);
    int count = QueryInt(req, "count", 5, 1, 10);
    auto entries = store_.Around(board, player, count);
    if (!entries) throw ApiError{404, "unknown_player", "This player has no score on this board."};
    WriteJson(res, 200, json{{"board", board}, {"entries", EntriesJson(*entries)}});
  });
}

void RankApi::OnePlayer(const httplib::Request& req, httplib::Response& res) {
  if (!AllowRead(req, res)) return;
  Guard(res, [&] {
    int board = BoardOf(req);
    std::string player = PlayerOf(req);
    auto entry = store_.Player(board, player);
    if (!entry) throw ApiError{404, "unknown_player", "This player has no score on this board."};
    WriteJson(res, 200,
              json{{"board", board},
                   {"playerId", entry->playerId},
                   {"name", entry->name},
                   {"score", entry->score},
                   {"rank", entry->rank}});
  });
}

void RankApi::SearchName(const httplib::Request& req, httplib::Response& res) {
  if (!AllowRead(req, res)) return;
  Guard(res, [&] {
    int board = BoardOf(req);
    auto prefix = NormaliseSearch(req.get_param_value("name"));
    if (auto* error = std::get_if<NameError>(&prefix)) {
      throw ApiError{400, "bad_name", error->message, 0, error->reason};
    }
    int limit = QueryInt(req, "limit", kMaxSearchResults, 1, kMaxSearchResults);
    auto found = store_.Search(board, std::get<std::string>(prefix), limit);
    WriteJson(res, 200, json{{"board", board}, {"entries", EntriesJson(found)}});
  });
}

}  // namespace rank
