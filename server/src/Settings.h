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
  // Runs are re-played by miro-verifier processes before they are ranked.
  bool verify = true;
  std::vector<std::string> content;  // the content folders of the game versions verified
  std::string verifierProgram;       // miro-verifier (default: the one beside this program)
  int verifiers = 2;                 // verifier processes this server runs
  int verifyQueue = 32;              // runs waiting for a verifier at most
  int verifyWaitMs = 30000;          // how long a submit waits for its verdict
  int verifySeconds = 20;            // time one re-play may take
  int maxRunFrames = 216000;         // longest run verified (an hour)
  int claimAfterMs = 15000;          // Redis: a job a verifier left this long goes to another
  std::string adminToken;            // from MIRO_RANK_ADMIN_TOKEN only; empty: no admin API
  RateRule playerRate{6, 60};
  RateRule addressRate{30, 60};
  RateRule readRate{600, 60};
};

// Returns the settings, or the message to print; `help` is set for --help.
std::optional<Settings> ParseSettings(const std::vector<std::string>& args, std::string& error,
                                      bool& help);

const char* SettingsHelp();

}  // namespace rank
