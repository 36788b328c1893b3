#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Api.h"
#include "ForwardedFor.h"
#include "HttpServer.h"
#include "RateLimiter.h"

namespace rank {

// Everything the server is started with: flags first, then MIRO_RANK_* environment variables
// (--read-rate is MIRO_RANK_READ_RATE), then the defaults.
struct Settings {
  std::string host = "127.0.0.1";
  int port = 8080;
  std::string portFile;  // written with the bound port once the server listens
  std::string db = "miro-rank.db";
  std::string redis;          // HOST:PORT; when set, Redis holds the boards instead of the file
  std::string redisPassword;  // from MIRO_RANK_REDIS_PASSWORD only, never a flag (ps shows flags)
  bool fullSync = true;
  int threads = 16;
  ApiSettings api;
  ConnectionLimits limits;
  int trustedHops = 0;                       // proxies in front that add X-Forwarded-For
  std::vector<AddressRange> trustedProxies;  // or their addresses
  std::string webDir;                        // served at /play/ when set
  bool webIsolation = false;                 // COOP/COEP on /play/
  RateRule playerRate{6, 60};
  RateRule addressRate{30, 60};
  RateRule readRate{600, 60};
};

// Returns the settings, or the message to print; `help` is set for --help.
std::optional<Settings> ParseSettings(const std::vector<std::string>& args, std::string& error,
                                      bool& help);

const char* SettingsHelp();

}  // namespace rank
