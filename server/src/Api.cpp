/*
 * Answers the ranking server's HTTP requests: board reads, score submits, replay downloads, admin
 * actions and web pages. Quick handles the health check and a cached first page; Handle splits the
 * path and passes the rest to SubmitScore or, through Answer, to one handler. Handlers refuse by
 * throwing ApiError, which WriteFailure turns into a JSON error body. Board reads spend from the
 * address's read limit before they reach the store. A committed submit or a hidden entry tells
 * topCache_ that its board changed; TopOfBoard fills that cache and KeptFirstPage only reads it.
 */
#include "Api.h"

#include <mbedtls/base64.h>
#include <mbedtls/sha256.h>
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
constexpr int kTopLimit = 100;  // entries in a page of the board, at most and by default
constexpr int kMaxJsonDepth = 2;
constexpr const char* kJsonType = "application/json; charset=utf-8";

// A refusal with its stable code; thrown inside a handler and written by Handle.
struct ApiError {
  int status;
  std::string code;
  std::string message;
  // Seconds to wait. Above zero, WriteError sends it twice: in the body and as the Retry-After
  // header.
  int retryAfter = 0;
  std::string reason{};    // for bad_name: which part of the name rule refused it
  std::int64_t frame = 0;  // for run_not_reproduced: the first frame that differed
};

void WriteJson(HttpResponse& res, int status, const json& body) {
  res.status = status;
  res.SetContent(body.dump(), kJsonType);
}

void WriteError(HttpResponse& res, const ApiError& e) {
  json error{{"code", e.code}, {"message", e.message}};
  if (!e.reason.empty()) error["reason"] = e.reason;
  if (e.frame != 0) error["frame"] = e.frame;
  if (e.retryAfter > 0) {
    error["retryAfter"] = e.retryAfter;
    res.SetHeader("Retry-After", std::to_string(e.retryAfter));
  }
  WriteJson(res, e.status, json{{"error", error}});
}

int BoardOf(const std::string& text) {
  auto board = ParseBoard(text);
  if (!board)
    throw ApiError{400, "bad_board",
                   "The board must be a number from 0 to 99, or a day as yyyymmdd."};
  return *board;
}

void CheckPlayer(const std::string& id) {
  if (!IsPlayerId(id)) {
    throw ApiError{400, "bad_player", "The player id must be 32 lowercase hex digits."};
  }
}

// An absent parameter gives the fallback, but one that is present and malformed or out of range is
// refused, not clamped: limit=0 with the range 1 to 100 gives a 400. The code is "bad_limit"
// whatever the key, so only the message tells which parameter was wrong.
int QueryInt(const HttpRequest& req, const char* key, int fallback, int low, int high) {
  auto text = req.Query(key);
  if (!text) return fallback;
  auto value = ParseIntInRange(*text, low, high);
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
  // An entry with score 1500 and seq 42 gives "1500.42". DecodeCursor must read whatever is
  // written here.
  return std::to_string(last.score) + "." + std::to_string(last.seq);
}

// Reads back what EncodeCursor wrote and returns nullopt for any other form. Both sides of the dot
// need at least one digit, so ".42" and "1500." fail before any number is read.
std::optional<Cursor> DecodeCursor(const std::string& text, std::int64_t maxScore) {
  auto dot = text.find('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == text.size() || text.size() > 40) {
    return std::nullopt;
  }
  Cursor cursor;
  const char* begin = text.data();
  const char* end = begin + text.size();
  // Only digits may stand beside the first dot. This refuses a second dot and also a minus sign,
  // which from_chars would accept.
  for (const char* p = begin; p != end; ++p) {
    if ((*p < '0' || *p > '9') && p != begin + dot) return std::nullopt;
  }
  auto [a, ea] = std::from_chars(begin, begin + dot, cursor.score);
  auto [b, eb] = std::from_chars(begin + dot + 1, end, cursor.seq);
  // Each number must fit its type and use up its whole side of the dot; from_chars alone would
  // stop early without an error.
  if (ea != std::errc() || eb != std::errc() || a != begin + dot || b != end) return std::nullopt;
  if (cursor.score > maxScore || cursor.seq > (std::int64_t{1} << 53)) return std::nullopt;
  return cursor;
}

std::string Sha256Hex(const std::string& text) {
  std::array<unsigned char, 32> digest{};
  // The last argument, 0, selects SHA-256 rather than SHA-224, so all 32 bytes of the digest are
  // filled.
  mbedtls_sha256_ret(reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                     digest.data(), 0);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char byte : digest) {
    // The high half of the byte goes first: 0xAF becomes "af". The result has 64 lowercase digits
    // whatever the length of the input.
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
    // Throwing from the callback ends the parse at once, whereas returning false would only drop
    // the value and read on. TooDeep is a type of its own, so the two catch blocks can give
    // different messages.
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

// The reference points into `body`, so the caller must keep that object alive and unchanged while
// using the string.
const std::string& StringField(const json& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end() || !it->is_string()) {
    throw ApiError{400, "bad_field", std::string(key) + " must be a string."};
  }
  return it->get_ref<const std::string&>();
}

// The parts of a path between slashes: "/v1/boards/0/top" is {"v1", "boards", "0", "top"}.
std::vector<std::string> Parts(const std::string& path) {
  std::vector<std::string> parts;
  // Starts after the leading slash. An empty path gives no parts and "/" gives one empty part, so
  // callers must check the size before they index.
  size_t begin = 1;
  // The comparison includes the end of the path, so a trailing slash adds an empty part:
  // "/v1/boards/0/top/" has five parts and does not match the route with four.
  while (begin <= path.size()) {
    size_t slash = path.find('/', begin);
    // For the last part `slash` is npos; the huge count that results is cut by substr to the end
    // of the path.
    parts.push_back(path.substr(begin, slash - begin));
    if (slash == std::string::npos) break;
    begin = slash + 1;
  }
  return parts;
}

const ApiError kNotFound{404, "not_found", "There is nothing here."};

}  // namespace

// The store, the health state and the verifier are held by reference or plain pointer, not owned,
// and must outlive this object. topCache_ is built from settings_, which works because settings_
// is declared before it in the class.
RankApi::RankApi(RankStore& store, StoreHealth& health, ApiSettings settings, RateLimiters limiters,
                 std::unique_ptr<StaticFiles> web, Verifier* verifier, std::string adminToken)
    : store_(store),
      health_(health),
      settings_(settings),
      limiters_(std::move(limiters)),
      web_(std::move(web)),
      topCache_(settings_.topCacheTtl),
      verifier_(verifier),
      adminToken_(std::move(adminToken)) {}

// Returning false must leave the request untouched for Handle, so nothing is written to `res` and
// no limit is spent on that path.
bool RankApi::Quick(const HttpRequest& req, HttpResponse& res) {
  if (req.method != "GET" && req.method != "HEAD") return false;
  if (req.path == "/v1/health") {
    Health(res);
    return true;
  }
  return KeptFirstPage(req, res);
}

// Works on views of the path and reads only the cache, never the store. It returns false as soon
// as something does not fit, leaving TopOfBoard to give the full answer or the exact refusal.
bool RankApi::KeptFirstPage(const HttpRequest& req, HttpResponse& res) {
  // Everything else about the request (a refusal, a cursor, a page not kept) is the worker's.
  static constexpr std::string_view kBoards = "/v1/boards/";
  static constexpr std::string_view kTop = "/top";
  const std::string_view path = req.path;
  // The length test is strict, so at least one character stands between the prefix and the suffix,
  // and they cannot overlap. "/v1/boards/top" has 14 characters against 11 + 4 and is turned away
  // here, before the subtraction below could wrap around.
  if (!limiters_.readsPerAddress->AnswersAtOnce() || path.size() <= kBoards.size() + kTop.size() ||
      path.substr(0, kBoards.size()) != kBoards || path.substr(path.size() - kTop.size()) != kTop ||
      req.query.count("cursor") != 0) {
    return false;
  }
  // For "/v1/boards/7/top", 16 characters long, this takes 16 - 11 - 4 = 1 character from position
  // 11: "7".
  auto board = ParseBoard(path.substr(kBoards.size(), path.size() - kBoards.size() - kTop.size()));
  if (!board) return false;
  int limit = kTopLimit;
  if (auto text = req.Query("limit")) {
    auto asked = ParseIntInRange(*text, 1, kTopLimit);
    // A bad limit is not refused here; the worker's QueryInt does that with its message.
    if (!asked) return false;
    limit = *asked;
  }
  auto body = topCache_.Find(*board, limit);
  if (!body) return false;
  // The limit is spent only once a kept page is in hand. Taken any earlier, a request that then
  // went on to the worker would be charged twice, as TopOfBoard takes from the same limiter.
  if (int wait = limiters_.readsPerAddress->Take(req.clientAddress); wait > 0) {
    WriteError(res, {429, "rate_limited", "Too many requests; try again later.", wait});
    return true;
  }
  res.status = 200;
  res.SetContent(*body, kJsonType);
  return true;
}

// Sends the reply itself for everything but an accepted submit. A submit refused by an exception
// lands in the catch block and is also sent from here.
void RankApi::Handle(const HttpRequest& req, HttpResponse& res, HttpReply reply) {
  try {
    std::vector<std::string> parts = Parts(req.path);
    // A submit is answered once the store has written it; every other request now.
    if (parts.size() == 4 && parts[0] == "v1" && parts[1] == "boards" && parts[3] == "scores" &&
        req.method == "POST") {
      // Returns without sending, because the callback that SubmitScore hands to the store sends
      // the reply. A Send here could go out before the result is written to `res`.
      return SubmitScore(req, res, reply);
    }
    Answer(req, res, parts);
  } catch (...) {
    WriteFailure(res, std::current_exception());
  }
  reply.Send();
}

// Matches by the number of parts first, which makes the indexing valid, then by their text. A
// board path that fits no route, or comes with another method, falls through to the steps below
// and ends as a 404.
void RankApi::Answer(const HttpRequest& req, HttpResponse& res,
                     const std::vector<std::string>& parts) {
  const bool read = req.method == "GET" || req.method == "HEAD";
  if (read && parts.size() >= 4 && parts.size() <= 5 && parts[0] == "v1" && parts[1] == "boards") {
    const std::string& what = parts[3];
    if (parts.size() == 4 && what == "top") return TopOfBoard(req, res);
    if (parts.size() == 4 && what == "search") return SearchName(req, res);
    if (parts.size() == 5 && what == "around") return AroundPlayer(req, res, parts[4]);
    if (parts.size() == 5 && what == "players") return OnePlayer(req, res, parts[4]);
  }
  if (read && parts.size() == 6 && parts[0] == "v1" && parts[1] == "boards" &&
      parts[3] == "entries" && parts[5] == "replay") {
    return EntryReplay(req, res, parts[4]);
  }
  if (parts.size() >= 2 && parts[0] == "v1" && parts[1] == "admin") return Admin(req, res, parts);
  // The web build is asked before the built-in pages, so it wins for any path that it serves.
  if (web_ && web_->Serve(req, res)) return;
  if (read) {
    for (const PageFile& file : BoardPageFiles()) {
      if (req.path == file.path) return ServePage(req, res);
    }
  }
  throw kNotFound;
}

// Rethrows the stored exception to sort it by type. It is shared by Handle and the submit callback
// on the writer thread, where nothing is on hand to catch a throw from a handler.
void RankApi::WriteFailure(HttpResponse& res, std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const ApiError& e) {
    WriteError(res, e);
  } catch (const StoreUnavailable& e) {
    // Store messages go to the log, never to the client.
    spdlog::error("store unavailable: {}", e.what());
    // Records the failure in the shared health state, which the health check reads through Ready.
    health_.Failed();
    WriteError(res,
               {503, "unavailable", "The ranking store cannot be reached or written; try again.",
                settings_.retryAfterSeconds});
  } catch (const std::exception& e) {
    spdlog::error("request failed: {}", e.what());
    WriteError(res, {500, "internal", "The server failed to answer."});
  }
}

void RankApi::ServePage(const HttpRequest& req, HttpResponse& res) {
  TakeRead(req);
  for (const PageFile& file : BoardPageFiles()) {
    if (req.path != file.path) continue;
    std::string content(file.content);
    // The link to the game shows when this server serves it.
    static constexpr std::string_view kHiddenLink = R"(<a id="play" href="/play/" hidden>)";
    // The page is edited in a copy, as the built-in content is shared. Files without this exact
    // tag go out unchanged, so the tag in the page and the text here must stay the same.
    if (auto at = content.find(kHiddenLink); web_ && at != std::string::npos) {
      content.replace(at, kHiddenLink.size(), R"(<a id="play" href="/play/">)");
    }
    res.SetHeader("Content-Security-Policy",
                  "default-src 'self'; object-src 'none'; base-uri 'none'; frame-ancestors 'none'");
    res.SetHeader("Cache-Control", "no-cache");
    res.SetContent(std::move(content), std::string(file.contentType));
  }
}

void RankApi::TakeRead(const HttpRequest& req) {
  if (int wait = limiters_.readsPerAddress->Take(req.clientAddress); wait > 0) {
    throw ApiError{429, "rate_limited", "Too many requests; try again later.", wait};
  }
}

// Spends no rate limit. While the store is not ready the answer is a 503 with the same "error"
// object as other refusals, plus the status and the store's kind.
void RankApi::Health(HttpResponse& res) {
  std::string kind(store_.Kind());
  if (health_.Ready()) {
    WriteJson(res, 200, json{{"status", "ok"}, {"store", kind}});
  } else {
    WriteJson(res, 503,
              json{{"status", "unavailable"},
                   {"store", kind},
                   {"error",
                    {{"code", "unavailable"},
                     {"message", "The store cannot be reached or cannot take writes."}}}});
    res.SetHeader("Retry-After", std::to_string(settings_.retryAfterSeconds));
  }
}

// The checks run in a fixed order: address limit, form of the fields, secret, player limit, ban,
// and last the replay, so that a submit refused earlier costs no verification. Each failure throws
// before anything is handed to the store for writing.
void RankApi::SubmitScore(const HttpRequest& req, HttpResponse& res, const HttpReply& reply) {
  const std::string& address = req.clientAddress;
  if (int wait = limiters_.submitsPerAddress->Take(address); wait > 0) {
    throw ApiError{429, "rate_limited", "Too many submits from this address; try again later.",
                   wait};
  }
  int board = BoardOf(Parts(req.path)[2]);
  json body = ParseBody(req.body);

  Submission s;
  s.board = board;
  s.playerId = StringField(body, "playerId");
  if (!IsPlayerId(s.playerId)) {
    throw ApiError{400, "bad_player", "playerId must be 32 lowercase hex digits."};
  }
  // A reference into `body`, which lives to the end of this method. Only the hash of the secret is
  // put into the submission.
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
  // Refuses 5.0 as well as 5.5. The parser also turns integers too large for 64 bits into floats,
  // so those end here too.
  if (score->is_number_float()) throw ApiError{400, "bad_score", range};
  if (score->is_number_unsigned()) {
    // Compared while still unsigned: a value above the signed 64-bit maximum would turn negative
    // if it were cast first, and would pass a plain upper bound.
    if (score->get<std::uint64_t>() > static_cast<std::uint64_t>(settings_.maxScore)) {
      throw ApiError{400, "bad_score", range};
    }
    s.score = static_cast<std::int64_t>(score->get<std::uint64_t>());
  } else {
    // The parser stores negative integers as signed, so -1 arrives here and is refused by the
    // lower bound.
    s.score = score->get<std::int64_t>();
    if (s.score < 0 || s.score > settings_.maxScore) throw ApiError{400, "bad_score", range};
  }
  s.secretHash = Sha256Hex(secret);

  // The player's own limit counts only submits that prove the player: a stranger who knows
  // an id cannot spend it.
  if (store_.CheckSecret(s.playerId, s.secretHash) == SecretCheck::Mismatch) {
    // Only a mismatch stops the submit; any other result of CheckSecret goes on to the checks
    // below.
    throw ApiError{403, "wrong_secret", "The secret does not match this player."};
  }
  if (int wait = limiters_.submitsPerPlayer->Take(s.playerId); wait > 0) {
    throw ApiError{429, "rate_limited", "Too many submits from this player; try again later.",
                   wait};
  }
  // Stands after the secret check, so a caller with the wrong secret hears "wrong_secret" and does
  // not learn of a ban.
  if (store_.IsBanned(s.playerId)) {
    throw ApiError{403, "banned", "This player may not send scores."};
  }
  // A checked, allowed submission: its run is re-played before it is ranked (one write, with
  // its replay).
  if (verifier_) s.replay = VerifiedReplay(body, board, s.score);
  // Told on the store's writer thread, once the submit's group is committed.
  auto written = [this, &res, reply, board, playerId = s.playerId, name = s.name](
                     SubmitOutcome outcome, std::exception_ptr error) {
    // The check above ran apart from the write, so the store can still report a wrong secret when
    // it writes. The outcome is turned into an ApiError to share the failure path.
    if (!error && outcome.wrongSecret) {
      error = std::make_exception_ptr(
          ApiError{403, "wrong_secret", "The secret does not match this player."});
    }
    if (error) {
      WriteFailure(res, error);
    } else {
      // Told before the reply goes out, so that a client that reads the board right after its
      // answer is not given a page that was kept before its own score.
      topCache_.Changed(board);
      WriteJson(res, 200,
                json{{"board", board},
                     {"playerId", playerId},
                     {"name", name},
                     {"best", outcome.best},
                     {"rank", outcome.rank},
                     {"improved", outcome.improved}});
    }
    reply.Send();
  };
  // The callback copied the id and the name beforehand, since `s` is moved away here. It holds
  // `res` by reference and `this`, so both must live until it has run; from here on this thread
  // must not touch `res`.
  store_.SubmitThen(std::move(s), std::move(written));
}

void RankApi::TopOfBoard(const HttpRequest& req, HttpResponse& res) {
  TakeRead(req);
  // Index 2 exists because Answer has matched at least four parts before calling any of the board
  // handlers.
  int board = BoardOf(Parts(req.path)[2]);
  int limit = QueryInt(req, "limit", kTopLimit, 1, kTopLimit);
  std::optional<Cursor> after;
  if (auto cursor = req.Query("cursor")) {
    after = DecodeCursor(*cursor, settings_.maxScore);
    if (!after) throw ApiError{400, "bad_cursor", "The cursor is not one this server gave."};
  }
  // Taken before the store is read. If it were taken afterwards, a write that came in between
  // would already be counted in it, and Keep would be given an old page under the new version.
  std::uint64_t version = topCache_.Version(board);
  // Only first pages are cached, by board and limit; a request with a cursor goes to the store.
  if (!after) {
    if (auto body = topCache_.Find(board, limit)) {
      res.status = 200;
      res.SetContent(*body, kJsonType);
      return;
    }
  }
  TopPage page = store_.Top(board, limit, after);
  json next = nullptr;
  // Stays null on the last page, which tells the client to stop. The check for entries guards
  // back(), which must not be called on an empty vector.
  if (page.more && !page.entries.empty()) next = EncodeCursor(page.entries.back());
  WriteJson(res, 200,
            json{{"board", board}, {"entries", EntriesJson(page.entries)}, {"nextCursor", next}});
  // Must follow WriteJson, because it keeps the finished text in res.body, which later hits send
  // as it is.
  if (!after) topCache_.Keep(board, limit, version, res.body);
}

void RankApi::AroundPlayer(const HttpRequest& req, HttpResponse& res, const std::string& id) {
  TakeRead(req);
  int board = BoardOf(Parts(req.path)[2]);
  CheckPlayer(id);
  int count = QueryInt(req, "count", 5, 1, 10);
  // An empty optional means that the player has no entry on this board, and becomes a 404 instead
  // of an empty list.
  auto entries = store_.Around(board, id, count);
  if (!entries) throw ApiError{404, "unknown_player", "This player has no score on this board."};
  WriteJson(res, 200, json{{"board", board}, {"entries", EntriesJson(*entries)}});
}

void RankApi::OnePlayer(const HttpRequest& req, HttpResponse& res, const std::string& id) {
  TakeRead(req);
  int board = BoardOf(Parts(req.path)[2]);
  CheckPlayer(id);
  auto entry = store_.Player(board, id);
  if (!entry) throw ApiError{404, "unknown_player", "This player has no score on this board."};
  WriteJson(res, 200,
            json{{"board", board},
                 {"playerId", entry->playerId},
                 {"name", entry->name},
                 {"score", entry->score},
                 {"rank", entry->rank}});
}

void RankApi::SearchName(const HttpRequest& req, HttpResponse& res) {
  TakeRead(req);
  int board = BoardOf(Parts(req.path)[2]);
  // A missing name is treated as an empty one, so NormaliseSearch decides on both alike.
  auto prefix = NormaliseSearch(req.Query("name").value_or(""));
  if (auto* error = std::get_if<NameError>(&prefix)) {
    throw ApiError{400, "bad_name", error->message, 0, error->reason};
  }
  int limit = QueryInt(req, "limit", kMaxSearchResults, 1, kMaxSearchResults);
  auto found = store_.Search(board, std::get<std::string>(prefix), limit);
  WriteJson(res, 200, json{{"board", board}, {"entries", EntriesJson(found)}});
}

// Decodes the replay, has it played again and compares the result with what the submit claims.
// Returns the decoded bytes, not the Base64 text, for the store to keep.
std::string RankApi::VerifiedReplay(const json& body, int board, std::int64_t score) {
  auto field = body.find("replay");
  if (field == body.end() || !field->is_string()) {
    throw ApiError{400, "bad_field", "replay must be the run's replay, in Base64."};
  }
  const std::string& text = field->get_ref<const std::string&>();
  // A cheap bound before any memory is taken; the 3 spare bytes allow for padding. With a limit of
  // 65536, a replay of exactly that size is 87384 characters long, which gives 65538 against 65539
  // and passes. The exact test follows the decoding.
  if (text.size() / 4 * 3 > settings_.maxReplayBytes + 3) {
    throw ApiError{413, "replay_too_large",
                   "The replay is over " + std::to_string(settings_.maxReplayBytes) + " bytes."};
  }
  size_t size = 0;
  // Rounded up by 3, so the buffer also has room when the length is no multiple of 4. The resize
  // below cuts it to the bytes really decoded.
  std::string replay(text.size() / 4 * 3 + 3, '\0');
  if (mbedtls_base64_decode(reinterpret_cast<unsigned char*>(replay.data()), replay.size(), &size,
                            reinterpret_cast<const unsigned char*>(text.data()),
                            text.size()) != 0) {
    throw ApiError{400, "bad_field", "replay must be the run's replay, in Base64."};
  }
  replay.resize(size);
  if (replay.size() > settings_.maxReplayBytes) {
    throw ApiError{413, "replay_too_large",
                   "The replay is over " + std::to_string(settings_.maxReplayBytes) + " bytes."};
  }
  const Verdict v = verifier_->Verify(replay);
  const std::string& why = v.detail;
  if (v.kind == "busy") {
    throw ApiError{503, "verifier_busy", "Every verifier is busy; try again.",
                   settings_.retryAfterSeconds};
  }
  if (v.kind == "unavailable") {
    // The detail goes to the log only; the client gets a general message and a time to wait.
    spdlog::error("verification failed: {}", why);
    throw ApiError{503, "unavailable", "The run could not be verified now; try again.",
                   settings_.retryAfterSeconds};
  }
  if (v.kind == "bad_replay")
    throw ApiError{400, "bad_replay", "The replay cannot be read: " + why};
  if (v.kind == "unknown_version") {
    throw ApiError{422, "unknown_version", "This server does not verify runs of this game: " + why};
  }
  if (v.kind == "unfinished") {
    throw ApiError{422, "run_unfinished", "Only a run that came to its end is ranked."};
  }
  if (v.kind == "too_long") throw ApiError{413, "replay_too_long", "The run is too long: " + why};
  if (v.kind == "timeout") {
    throw ApiError{422, "verification_timeout", "The run took too long to verify."};
  }
  // Catches every kind not named above, so a new kind of verdict is refused until it gets a branch
  // of its own.
  if (v.kind != "verified") {
    ApiError refusal{422, "run_not_reproduced",
                     "Played again, the run did not go as its replay says"};
    if (v.firstDifferentFrame) {
      refusal.message += " (frame " + std::to_string(*v.firstDifferentFrame) + ": " + why + ")";
      refusal.frame = *v.firstDifferentFrame;
    }
    refusal.message += ".";
    throw refusal;
  }
  // A daily run goes on its day's board, and only there.
  const bool daily = IsDailyBoard(board);
  // A day's board takes only a run whose dailyDate equals the board's number, and any other board
  // only a run whose dailyDate is 0.
  if ((daily && v.dailyDate != static_cast<std::uint32_t>(board)) || (!daily && v.dailyDate != 0)) {
    throw ApiError{422, "wrong_board",
                   v.dailyDate
                       ? "A daily run goes on its day's board, " + std::to_string(v.dailyDate) + "."
                       : "Only a daily run goes on a day's board."};
  }
  // The claimed score is the one that gets stored, so it must equal the score that the verifier
  // reached.
  if (v.score != score) {
    throw ApiError{
        422, "score_mismatch",
        "The run came to " + std::to_string(v.score) + ", not " + std::to_string(score) + "."};
  }
  return replay;
}

void RankApi::EntryReplay(const HttpRequest& req, HttpResponse& res, const std::string& id) {
  TakeRead(req);
  int board = BoardOf(Parts(req.path)[2]);
  CheckPlayer(id);
  auto replay = store_.Replay(board, id);
  if (!replay) throw ApiError{404, "no_replay", "This entry has no replay on this board."};
  res.status = 200;
  // The id is put into the header as it stands, so CheckPlayer has to come before this line.
  res.SetHeader("Content-Disposition",
                "attachment; filename=\"" + std::to_string(board) + "-" + id + ".mrr\"");
  res.SetContent(std::move(*replay), "application/octet-stream");
}

void RankApi::Admin(const HttpRequest& req, HttpResponse& res,
                    const std::vector<std::string>& parts) {
  // With no token set, the answer is the same 404 as for an unknown path, so it does not show that
  // an admin API exists. This must come before the comparison, which would otherwise accept
  // "Bearer " followed by nothing.
  if (adminToken_.empty()) throw kNotFound;
  const auto given = req.Header("authorization");
  const std::string expected = "Bearer " + adminToken_;
  // Compared as hashes, in a time that does not tell how much of the token was right.
  if (!given || !SameSecretHash(Sha256Hex(std::string(*given)), Sha256Hex(expected))) {
    throw ApiError{401, "unauthorized", "The admin token is missing or wrong."};
  }
  // Checked after the token, so a caller without it gets a 401 whatever the method.
  if (req.method != "POST") throw kNotFound;
  // POST /v1/admin/boards/{board}/entries/{player}/hide
  if (parts.size() == 7 && parts[2] == "boards" && parts[4] == "entries" && parts[6] == "hide") {
    int board = BoardOf(parts[3]);
    CheckPlayer(parts[5]);
    if (!store_.Hide(board, parts[5])) {
      throw ApiError{404, "unknown_player", "This player has no score on this board."};
    }
    // Without this, the kept first page could go on showing the entry that was just hidden.
    topCache_.Changed(board);
    spdlog::warn("admin: hid the entry of {} on board {}", parts[5], board);
    return WriteJson(res, 200, json{{"board", board}, {"playerId", parts[5]}, {"hidden", true}});
  }
  // POST /v1/admin/players/{player}/ban
  if (parts.size() == 5 && parts[2] == "players" && parts[4] == "ban") {
    CheckPlayer(parts[3]);
    store_.Ban(parts[3]);
    spdlog::warn("admin: banned {}", parts[3]);
    return WriteJson(res, 200, json{{"playerId", parts[3]}, {"banned", true}});
  }
  throw kNotFound;
}

}  // namespace rank
