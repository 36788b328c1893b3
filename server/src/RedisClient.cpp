/*
 * Sends commands and Lua scripts to Redis over a bounded set of blocking hiredis connections.
 * Command borrows a connection through a Lease, copies the reply into a RedisValue and gives the
 * connection back; Script is built from calls to Command. Connection trouble is thrown, while an
 * error reply from Redis comes back as a value for the caller to check. mutex_ guards the pool and
 * scriptsMutex_ the SHA cache, and neither is held while talking to the server.
 */
#include "RedisClient.h"

#include <hiredis/hiredis.h>

#include <charconv>
#include <stdexcept>

#include "Store.h"

namespace rank {
namespace {

// Copies deeply, recursing into arrays, so the result outlives freeReplyObject. Nil and reply
// types not listed here both come out as Nil.
RedisValue Copy(const redisReply* reply) {
  RedisValue value;
  switch (reply->type) {
    case REDIS_REPLY_INTEGER:
      value.type = RedisValue::Type::Integer;
      value.integer = reply->integer;
      break;
    case REDIS_REPLY_STRING:
    case REDIS_REPLY_STATUS:
    case REDIS_REPLY_ERROR:
      value.type = reply->type == REDIS_REPLY_STRING   ? RedisValue::Type::String
                   : reply->type == REDIS_REPLY_STATUS ? RedisValue::Type::Status
                                                       : RedisValue::Type::Error;
      // The explicit length keeps zero bytes inside the text.
      value.text.assign(reply->str, reply->len);
      break;
    case REDIS_REPLY_ARRAY:
      value.type = RedisValue::Type::Array;
      for (size_t i = 0; i < reply->elements; ++i) value.items.push_back(Copy(reply->element[i]));
      break;
    default:
      break;
  }
  return value;
}

}  // namespace

struct RedisClient::Connection {
  redisContext* context = nullptr;
  ~Connection() {
    if (context) redisFree(context);
  }
};

// A connection borrowed for one command; a broken one is not given back.
class RedisClient::Lease {
 public:
  // free_ counts slots, not open connections: when a slot is free but idle_ is empty, the lease
  // starts without a connection and Context makes one later, outside the lock.
  explicit Lease(RedisClient& client) : client_(client) {
    std::unique_lock lock(client_.mutex_);
    client_.released_.wait(lock, [&] { return client_.free_ > 0; });
    --client_.free_;
    if (!client_.idle_.empty()) {
      connection_ = std::move(client_.idle_.back());
      client_.idle_.pop_back();
    }
  }
  // The slot is returned even when connecting failed or the connection broke; otherwise the pool
  // would shrink with each failure. A broken connection stays in the lease and is closed with it.
  ~Lease() {
    std::lock_guard lock(client_.mutex_);
    if (connection_ && !broken_) client_.idle_.push_back(std::move(connection_));
    ++client_.free_;
    client_.released_.notify_one();
  }

  redisContext* Context() {
    if (!connection_) connection_ = client_.Connect();
    return connection_->context;
  }
  void Broken() { broken_ = true; }

 private:
  RedisClient& client_;
  std::unique_ptr<Connection> connection_;
  bool broken_ = false;
};

RedisClient::RedisClient(const std::string& address, std::string password, int connections,
                         std::chrono::milliseconds timeout)
    : address_(address), password_(std::move(password)), timeout_(timeout), free_(connections) {
  // Splitting at the last colon leaves earlier ones in the host. A missing port fails in
  // from_chars below.
  auto colon = address.rfind(':');
  if (colon == std::string::npos || colon == 0) {
    throw std::invalid_argument("--redis must be HOST:PORT, not " + address);
  }
  host_ = address.substr(0, colon);
  std::string port = address.substr(colon + 1);
  auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), port_);
  if (error != std::errc() || end != port.data() + port.size() || port_ < 1 || port_ > 65535) {
    throw std::invalid_argument("--redis must be HOST:PORT, not " + address);
  }
}

// Defined here because destroying idle_ needs the complete Connection type, which the header only
// declares.
RedisClient::~RedisClient() = default;

std::unique_ptr<RedisClient::Connection> RedisClient::Connect() {
  // A timeout of 2500 ms becomes 2 seconds and 500000 microseconds.
  timeval tv{static_cast<time_t>(timeout_.count() / 1000),
             static_cast<suseconds_t>((timeout_.count() % 1000) * 1000)};
  // Owned from the start, so the context is freed on each throw below.
  auto connection = std::make_unique<Connection>();
  connection->context = redisConnectWithTimeout(host_.c_str(), port_, tv);
  if (!connection->context || connection->context->err) {
    // The text is copied out because errstr belongs to the context, which is freed as the
    // exception leaves.
    std::string why = connection->context ? connection->context->errstr : "out of memory";
    throw StoreUnavailable("cannot connect to Redis at " + address_ + ": " + why);
  }
  // The connect timeout does not cover later reads and writes, so the same limit is set for them.
  redisSetTimeout(connection->context, tv);
  if (!password_.empty()) {
    const char* argv[] = {"AUTH", password_.c_str()};
    // Passing lengths sends the password as a single argument, spaces included.
    size_t lengths[] = {4, password_.size()};
    auto* reply = static_cast<redisReply*>(redisCommandArgv(connection->context, 2, argv, lengths));
    bool ok = reply && reply->type != REDIS_REPLY_ERROR;
    if (reply) freeReplyObject(reply);
    if (!ok) throw StoreUnavailable("Redis at " + address_ + " refused the password");
  }
  return connection;
}

// Blocks while all slots are taken. The argv pointers refer into `args`, so nothing is copied
// before sending.
RedisValue RedisClient::Command(const std::vector<std::string>& args) {
  std::vector<const char*> argv;
  std::vector<size_t> lengths;
  for (const std::string& a : args) {
    argv.push_back(a.data());
    lengths.push_back(a.size());
  }
  Lease lease(*this);
  redisContext* context = lease.Context();
  auto* reply = static_cast<redisReply*>(
      redisCommandArgv(context, static_cast<int>(argv.size()), argv.data(), lengths.data()));
  // No reply means the context itself has failed, and hiredis cannot reuse it, so it must not
  // return to idle_.
  if (!reply) {
    lease.Broken();
    throw StoreUnavailable("Redis at " + address_ + ": " + context->errstr);
  }
  RedisValue value = Copy(reply);
  freeReplyObject(reply);
  return value;
}

RedisValue RedisClient::Script(const std::string& source, const std::vector<std::string>& keys,
                               const std::vector<std::string>& args) {
  std::string sha;
  {
    std::lock_guard lock(scriptsMutex_);
    if (auto found = scripts_.find(source); found != scripts_.end()) sha = found->second;
  }
  // Captures `sha` by reference, so the last call sees the value set after loading.
  auto run = [&] {
    std::vector<std::string> command{"EVALSHA", sha, std::to_string(keys.size())};
    command.insert(command.end(), keys.begin(), keys.end());
    command.insert(command.end(), args.begin(), args.end());
    return Command(command);
  };
  if (!sha.empty()) {
    RedisValue value = run();
    // Only a reply starting with NOSCRIPT leads to a reload; other errors go to the caller, since
    // loading again would not cure them.
    if (value.type != RedisValue::Type::Error || value.text.rfind("NOSCRIPT", 0) != 0) return value;
  }
  // Two threads may both load the same source; they get the same SHA, so the second store changes
  // nothing.
  RedisValue loaded = Command({"SCRIPT", "LOAD", source});
  if (loaded.type != RedisValue::Type::String) {
    throw std::runtime_error("Redis refused a script: " + loaded.text);
  }
  sha = loaded.text;
  {
    std::lock_guard lock(scriptsMutex_);
    scripts_[source] = sha;
  }
  return run();
}

}  // namespace rank
