#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct redisContext;
struct redisReply;

namespace rank {

// A reply from Redis, copied out of hiredis: a status/string/error, an integer, nil or an array.
struct RedisValue {
  enum class Type { Nil, Integer, String, Status, Error, Array } type = Type::Nil;
  long long integer = 0;
  std::string text;
  std::vector<RedisValue> items;
};

// A pool of connections to one Redis server, one per request in flight. A connection that
// fails is dropped and made again on the next use; the failure is a StoreUnavailable.
class RedisClient final {
 public:
  // `address` is HOST:PORT; the password, if any, is sent with AUTH and never logged.
  RedisClient(const std::string& address, std::string password, int connections,
              std::chrono::milliseconds timeout);
  ~RedisClient();

  RedisValue Command(const std::vector<std::string>& args);

  // Runs a Lua script by its SHA-1, loading it first when the server does not have it (after
  // a restart of Redis, say).
  RedisValue Script(const std::string& source, const std::vector<std::string>& keys,
                    const std::vector<std::string>& args);

  const std::string& Address() const { return address_; }

 private:
  struct Connection;
  class Lease;
  std::unique_ptr<Connection> Connect();

  std::string address_;
  std::string host_;
  int port_ = 0;
  std::string password_;
  std::chrono::milliseconds timeout_;
  std::mutex mutex_;
  std::condition_variable released_;
  int free_ = 0;  // connections that may still be made or taken
  std::vector<std::unique_ptr<Connection>> idle_;
  std::mutex scriptsMutex_;
  std::map<std::string, std::string> scripts_;  // source to SHA-1
};

}  // namespace rank
