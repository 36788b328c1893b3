#include "RedisStore.h"

#include <charconv>
#include <stdexcept>

#include "Validation.h"

namespace rank {
namespace {

constexpr long long kSeqBase = 9007199254740991LL;  // 2^53 - 1: exact in Lua's numbers
constexpr int kSearchTopScan = 200;    // entries from the top looked at first by a search
constexpr int kSearchNameScan = 2000;  // names with the prefix taken whole

// KEYS: secrets, scores, members, names, byName, seq, replays. ARGV: player, secret hash, name,
// score, replay ('' for none). Returns {0} for a wrong secret, else {1, best, rank, improved}.
constexpr const char* kSubmit = R"lua(
local stored = redis.call('HGET', KEYS[1], ARGV[1])
if stored and stored ~= ARGV[2] then return {0} end
if not stored then redis.call('HSET', KEYS[1], ARGV[1], ARGV[2]) end
local score = tonumber(ARGV[4])
local member = redis.call('HGET', KEYS[3], ARGV[1])
local best = -1
if member then
  local current = redis.call('ZSCORE', KEYS[2], member)
  if current then best = tonumber(current) end
end
local improved = 0
if score > best then
  if member then redis.call('ZREM', KEYS[2], member) end
  local seq = redis.call('INCR', KEYS[6])
  member = string.format('%016.0f', 9007199254740991 - seq) .. ARGV[1]
  redis.call('ZADD', KEYS[2], score, member)
  redis.call('HSET', KEYS[3], ARGV[1], member)
  if ARGV[5] ~= '' then redis.call('HSET', KEYS[7], ARGV[1], ARGV[5]) end
  best = score
  improved = 1
end
local old = redis.call('HGET', KEYS[4], ARGV[1])
if old ~= ARGV[3] then
  if old then redis.call('ZREM', KEYS[5], old .. '\0' .. ARGV[1]) end
  redis.call('HSET', KEYS[4], ARGV[1], ARGV[3])
  redis.call('ZADD', KEYS[5], 0, ARGV[3] .. '\0' .. ARGV[1])
end
return {1, best, redis.call('ZREVRANK', KEYS[2], member) + 1, improved}
)lua";

// Entries come back flat: player, name, score, seq key, for each entry in rank order, after
// the index of the first. `items` is a ZREVRANGE WITHSCORES; the names come in one HMGET.
constexpr const char* kEntries = R"lua(
local function entries(first, items, names)
  local out = {first}
  if #items == 0 then return out end
  local players = {}
  for i = 1, #items, 2 do players[#players + 1] = string.sub(items[i], 17) end
  local found = redis.call('HMGET', names, unpack(players))
  for i = 1, #players do
    out[#out + 1] = players[i]
    out[#out + 1] = found[i] or ''
    out[#out + 1] = items[2 * i]
    out[#out + 1] = string.sub(items[2 * i - 1], 1, 16)
  end
  return out
end
)lua";

// KEYS: scores, names. ARGV: limit, has cursor, cursor score, cursor seq key.
// Returns {index of the first entry, entries...}; one entry more than the limit tells of more.
const std::string kTop = std::string(kEntries) + R"lua(
local start = 0
if ARGV[2] == '1' then
  local above = redis.call('ZCOUNT', KEYS[1], '(' .. ARGV[3], '+inf')
  local tied = redis.call('ZCOUNT', KEYS[1], ARGV[3], ARGV[3])
  local key = tonumber(ARGV[4])
  local lo, hi = above, above + tied
  while lo < hi do
    local mid = math.floor((lo + hi) / 2)
    local m = redis.call('ZREVRANGE', KEYS[1], mid, mid)[1]
    if tonumber(string.sub(m, 1, 16)) >= key then lo = mid + 1 else hi = mid end
  end
  start = lo
end
local items = redis.call('ZREVRANGE', KEYS[1], start, start + tonumber(ARGV[1]), 'WITHSCORES')
return entries(start, items, KEYS[2])
)lua";

// KEYS: scores, members, names. ARGV: player, count. Returns {} for an unknown player, else
// {index of the first entry, entries...}.
const std::string kAround = std::string(kEntries) + R"lua(
local member = redis.call('HGET', KEYS[2], ARGV[1])
if not member then return {} end
local rank = redis.call('ZREVRANK', KEYS[1], member)
if not rank then return {} end
local count = tonumber(ARGV[2])
local from = rank - count
if from < 0 then from = 0 end
local items = redis.call('ZREVRANGE', KEYS[1], from, rank + count, 'WITHSCORES')
return entries(from, items, KEYS[3])
)lua";

// KEYS: scores, names, byName, members. ARGV: prefix, limit, entries from the top to look at
// first, names with the prefix to take whole. Returns {rank, player, name, score, seq key} for
// each match, best first: found at the top of the board (a short prefix), else among every name
// with the prefix when there are not many, else by reading on down the board (a prefix many
// names share but few near the top). Names sort by bytes; U+10FFFF is never in a name.
constexpr const char* kSearch = R"lua(
local prefix, limit = ARGV[1], tonumber(ARGV[2])
local topScan, nameScan = tonumber(ARGV[3]), tonumber(ARGV[4])
local out = {}
local function found() return #out / 5 end
-- Reads `count` entries from rank `from` (0-based) on; returns how many there were.
local function scan(from, count)
  local items = redis.call('ZREVRANGE', KEYS[1], from, from + count - 1, 'WITHSCORES')
  if #items == 0 then return 0 end
  local players = {}
  for i = 1, #items, 2 do players[#players + 1] = string.sub(items[i], 17) end
  local names = redis.call('HMGET', KEYS[2], unpack(players))
  for i = 1, #players do
    if found() >= limit then break end
    local name = names[i] or ''
    if string.sub(name, 1, #prefix) == prefix then
      for _, v in ipairs({from + i, players[i], name, items[2 * i],
                          string.sub(items[2 * i - 1], 1, 16)}) do out[#out + 1] = v end
    end
  end
  return #players
end
if scan(0, topScan) < topScan or found() >= limit then return out end
local hits = redis.call('ZRANGEBYLEX', KEYS[3], '[' .. prefix,
                        '(' .. prefix .. '\244\143\191\191', 'LIMIT', 0, nameScan + 1)
if #hits <= nameScan then
  local ranked = {}
  for _, hit in ipairs(hits) do
    local cut = string.find(hit, '\0', 1, true)
    local player = string.sub(hit, cut + 1)
    local member = redis.call('HGET', KEYS[4], player)
    if member then
      local rank = redis.call('ZREVRANK', KEYS[1], member)
      if rank then
        ranked[#ranked + 1] = {rank + 1, player, string.sub(hit, 1, cut - 1),
                               redis.call('ZSCORE', KEYS[1], member), string.sub(member, 1, 16)}
      end
    end
  end
  table.sort(ranked, function(a, b) return a[1] < b[1] end)
  out = {}
  for i = 1, math.min(#ranked, limit) do
    for _, v in ipairs(ranked[i]) do out[#out + 1] = v end
  end
  return out
end
out = {}
local from = 0
while found() < limit do
  local read = scan(from, 1000)
  if read < 1000 then break end
  from = from + read
end
return out
)lua";

// KEYS: scores, members, names, byName, replays, hidden. ARGV: player. Takes the player's entry
// off the board into the hidden hash (name, score, seq and replay, as JSON). Returns 1 when
// there was one.
constexpr const char* kHide = R"lua(
local member = redis.call('HGET', KEYS[2], ARGV[1])
if not member then return 0 end
local score = redis.call('ZSCORE', KEYS[1], member)
local name = redis.call('HGET', KEYS[3], ARGV[1]) or ''
local replay = redis.call('HGET', KEYS[5], ARGV[1]) or ''
redis.call('HSET', KEYS[6], ARGV[1], cjson.encode({name = name, score = score,
  seq = string.sub(member, 1, 16), replay = replay}))
redis.call('ZREM', KEYS[1], member)
redis.call('HDEL', KEYS[2], ARGV[1])
redis.call('HDEL', KEYS[3], ARGV[1])
redis.call('ZREM', KEYS[4], name .. '\0' .. ARGV[1])
redis.call('HDEL', KEYS[5], ARGV[1])
return 1
)lua";

// KEYS: bucket. ARGV: burst, period in ms. Returns 0 or the seconds to wait. Redis's own clock
// is used so that every server process agrees.
constexpr const char* kTake = R"lua(
local now = redis.call('TIME')
now = tonumber(now[1]) * 1000 + math.floor(tonumber(now[2]) / 1000)
local burst = tonumber(ARGV[1])
local period = tonumber(ARGV[2])
local bucket = redis.call('HMGET', KEYS[1], 'tokens', 'at')
local tokens = tonumber(bucket[1]) or burst
local at = tonumber(bucket[2]) or now
tokens = math.min(burst, tokens + math.max(0, now - at) * burst / period)
local wait = 0
if tokens >= 1 then
  tokens = tokens - 1
else
  wait = math.max(1, math.ceil((1 - tokens) * period / burst / 1000))
end
redis.call('HSET', KEYS[1], 'tokens', string.format('%.6f', tokens), 'at', now)
redis.call('PEXPIRE', KEYS[1], period + 1000)
return wait
)lua";

std::int64_t ToInt(const RedisValue& v) {
  if (v.type == RedisValue::Type::Integer) return v.integer;
  std::int64_t out = 0;
  const char* begin = v.text.data();
  const char* end = begin + v.text.size();
  // Scores come back as Redis prints doubles; ours are whole numbers.
  auto [ptr, error] = std::from_chars(begin, end, out);
  if (error != std::errc() || (ptr != end && *ptr != '.')) {
    throw std::runtime_error("unexpected number from Redis: " + v.text);
  }
  return out;
}

// Redis refusing a write for want of memory or of its disk, or as a replica, is the store being
// unable to write now; any other error is ours.
RedisValue Checked(RedisValue v) {
  if (v.type != RedisValue::Type::Error) return v;
  for (const char* cannotWrite : {"OOM", "MISCONF", "READONLY", "LOADING", "BUSY", "MASTERDOWN"}) {
    if (v.text.rfind(cannotWrite, 0) == 0) throw StoreUnavailable("Redis: " + v.text);
  }
  throw std::runtime_error("Redis: " + v.text);
}

// Entries from a flat list, starting at item `from`, the first at rank `firstRank`.
std::vector<Entry> Entries(const RedisValue& v, size_t from, std::int64_t firstRank) {
  std::vector<Entry> entries;
  for (size_t i = from; i + 3 < v.items.size(); i += 4) {
    entries.push_back(Entry{firstRank++, v.items[i].text, v.items[i + 1].text,
                            ToInt(v.items[i + 2]), kSeqBase - ToInt(v.items[i + 3])});
  }
  return entries;
}

}  // namespace

RedisStore::RedisStore(std::shared_ptr<RedisClient> client, std::string prefix)
    : client_(std::move(client)), prefix_(std::move(prefix)) {
  RedisValue pong = client_->Command({"PING"});
  if (pong.type != RedisValue::Type::Status) {
    throw StoreUnavailable("Redis at " + client_->Address() + " does not answer PING");
  }
}

std::string RedisStore::Key(int board, const char* what) const {
  return prefix_ + "board:" + std::to_string(board) + ":" + what;
}

bool RedisStore::Healthy() {
  try {
    return client_->Command({"PING"}).type == RedisValue::Type::Status;
  } catch (const std::exception&) {
    return false;
  }
}

bool RedisStore::CanWrite(bool) {
  try {
    RedisValue v = client_->Command({"SET", prefix_ + "probe", "1"});
    return v.type == RedisValue::Type::Status;
  } catch (const std::exception&) {
    return false;
  }
}

SecretCheck RedisStore::CheckSecret(const std::string& playerId, const std::string& secretHash) {
  RedisValue stored = Checked(client_->Command({"HGET", prefix_ + "secrets", playerId}));
  if (stored.type == RedisValue::Type::Nil) return SecretCheck::Unknown;
  return SameSecretHash(stored.text, secretHash) ? SecretCheck::Match : SecretCheck::Mismatch;
}

SubmitOutcome RedisStore::Submit(const Submission& s) {
  RedisValue v = Checked(client_->Script(
      kSubmit,
      {prefix_ + "secrets", Key(s.board, "scores"), Key(s.board, "members"), Key(s.board, "names"),
       Key(s.board, "byname"), prefix_ + "seq", Key(s.board, "replays")},
      {s.playerId, s.secretHash, s.name, std::to_string(s.score), s.replay}));
  SubmitOutcome outcome;
  if (v.items.empty() || ToInt(v.items[0]) == 0) {
    outcome.wrongSecret = true;
    return outcome;
  }
  outcome.best = ToInt(v.items.at(1));
  outcome.rank = ToInt(v.items.at(2));
  outcome.improved = ToInt(v.items.at(3)) == 1;
  return outcome;
}

TopPage RedisStore::Top(int board, int limit, const std::optional<Cursor>& after) {
  RedisValue v = Checked(client_->Script(
      kTop, {Key(board, "scores"), Key(board, "names")},
      {std::to_string(limit), after ? "1" : "0", after ? std::to_string(after->score) : "0",
       after ? std::to_string(kSeqBase - after->seq) : "0"}));
  TopPage page;
  page.entries = Entries(v, 1, ToInt(v.items.at(0)) + 1);
  if (static_cast<int>(page.entries.size()) > limit) {
    page.entries.resize(static_cast<size_t>(limit));
    page.more = true;
  }
  return page;
}

std::optional<std::vector<Entry>> RedisStore::Around(int board, const std::string& playerId,
                                                     int count) {
  RedisValue v = Checked(
      client_->Script(kAround, {Key(board, "scores"), Key(board, "members"), Key(board, "names")},
                      {playerId, std::to_string(count)}));
  if (v.items.empty()) return std::nullopt;
  return Entries(v, 1, ToInt(v.items[0]) + 1);
}

std::optional<Entry> RedisStore::Player(int board, const std::string& playerId) {
  auto entries = Around(board, playerId, 0);
  if (!entries || entries->empty()) return std::nullopt;
  return entries->front();
}

std::vector<Entry> RedisStore::Search(int board, const std::string& prefix, int limit) {
  RedisValue v = Checked(client_->Script(
      kSearch,
      {Key(board, "scores"), Key(board, "names"), Key(board, "byname"), Key(board, "members")},
      {prefix, std::to_string(limit), std::to_string(kSearchTopScan),
       std::to_string(kSearchNameScan)}));
  std::vector<Entry> found;
  for (size_t i = 0; i + 4 < v.items.size(); i += 5) {
    found.push_back(Entry{ToInt(v.items[i]), v.items[i + 1].text, v.items[i + 2].text,
                          ToInt(v.items[i + 3]), kSeqBase - ToInt(v.items[i + 4])});
  }
  return found;
}

std::optional<std::string> RedisStore::Replay(int board, const std::string& playerId) {
  RedisValue v = Checked(client_->Command({"HGET", Key(board, "replays"), playerId}));
  if (v.type != RedisValue::Type::String) return std::nullopt;
  return v.text;
}

bool RedisStore::Hide(int board, const std::string& playerId) {
  RedisValue v =
      Checked(client_->Script(kHide,
                              {Key(board, "scores"), Key(board, "members"), Key(board, "names"),
                               Key(board, "byname"), Key(board, "replays"), Key(board, "hidden")},
                              {playerId}));
  return ToInt(v) == 1;
}

void RedisStore::Ban(const std::string& playerId) {
  Checked(client_->Command({"SADD", prefix_ + "banned", playerId}));
}

bool RedisStore::IsBanned(const std::string& playerId) {
  return ToInt(Checked(client_->Command({"SISMEMBER", prefix_ + "banned", playerId}))) == 1;
}

RedisRateLimiter::RedisRateLimiter(std::shared_ptr<RedisClient> client, std::string prefix,
                                   RateRule rule)
    : client_(std::move(client)), prefix_(std::move(prefix)), rule_(rule) {}

int RedisRateLimiter::Take(const std::string& key) {
  if (!rule_.Enabled()) return 0;
  RedisValue v = Checked(
      client_->Script(kTake, {prefix_ + key},
                      {std::to_string(rule_.burst),
                       std::to_string(static_cast<long long>(rule_.periodSeconds * 1000))}));
  return static_cast<int>(ToInt(v));
}

}  // namespace rank
