/*
 * Turns environment variables and command-line arguments into one Settings value, through a single
 * table that maps a flag name to a function that parses, range-checks and stores its text. The
 * same table serves both sources: the environment is applied first and the arguments after it, so
 * an argument overwrites what a variable set. The first value refused ends the parse with a
 * message and no settings, so a caller never sees a half-filled result. The help text is kept by
 * hand beside the table.
 */
#include "Settings.h"

#include <cstdlib>
#include <functional>
#include <map>

#include "Validation.h"

namespace rank {
namespace {

// One row of the table. apply returns false when it refuses the text, and may already have changed
// the settings by then; that does no harm because ParseSettings then drops the whole object.
struct Option {
  const char* flag;
  std::function<bool(Settings&, const std::string&)> apply;
};

// Builds the apply function for a plain int member, with both bounds inclusive. The member pointer
// lets one lambda serve many fields: for port, "65535" is stored while "65536" leaves the field
// alone and returns false.
std::function<bool(Settings&, const std::string&)> IntInto(int Settings::*field, int low,
                                                           int high) {
  // Captured by value, since the lambda lives on in the table long after these parameters are
  // gone.
  return [=](Settings& s, const std::string& v) {
    auto n = ParseIntInRange(v, low, high);
    if (n) s.*field = *n;
    return n.has_value();
  };
}

// Like IntInto, but for the size_t members of the nested ConnectionLimits.
std::function<bool(Settings&, const std::string&)> CountInto(std::size_t ConnectionLimits::*field,
                                                             int low, int high) {
  return [=](Settings& s, const std::string& v) {
    auto n = ParseIntInRange(v, low, high);
    // The lower bounds given in the table are all at least 1, so a negative number cannot reach
    // this cast and turn into a huge limit.
    if (n) s.limits.*field = static_cast<std::size_t>(*n);
    return n.has_value();
  };
}

// The return value says whether the word was understood, and out carries the answer; a caller must
// not read "no" from a false return. The match is case-sensitive, so "Yes" is refused.
bool YesNo(const std::string& v, bool& out) {
  if (v == "1" || v == "true" || v == "yes") {
    out = true;
    return true;
  }
  out = false;
  return v == "0" || v == "false" || v == "no";
}

// Timeouts run from 1 ms to an hour. Zero is refused, so none of them can be switched off this
// way.
std::function<bool(Settings&, const std::string&)> MillisInto(
    std::chrono::milliseconds ConnectionLimits::*field) {
  return [=](Settings& s, const std::string& v) {
    auto n = ParseIntInRange(v, 1, 3'600'000);
    if (n) s.limits.*field = std::chrono::milliseconds(*n);
    return n.has_value();
  };
}

// The syntax of a rate, such as 6/60, is left to RateRule::Parse; a text it rejects leaves the
// default rule in place.
std::function<bool(Settings&, const std::string&)> RateInto(RateRule Settings::*field) {
  return [=](Settings& s, const std::string& v) {
    auto rule = RateRule::Parse(v);
    if (rule) s.*field = *rule;
    return rule.has_value();
  };
}

// Built once, on the first call, and shared by both passes of ParseSettings. A new option needs a
// row here, which gives it its flag and its environment variable together, and a line in
// SettingsHelp.
const std::vector<Option>& Options() {
  static const std::vector<Option> options = {
      {"host",
       [](Settings& s, const std::string& v) {
         s.host = v;
         return !v.empty();
       }},
      {"port", IntInto(&Settings::port, 0, 65535)},
      {"port-file",
       [](Settings& s, const std::string& v) {
         s.portFile = v;
         return !v.empty();
       }},
      {"db",
       [](Settings& s, const std::string& v) {
         s.db = v;
         return !v.empty();
       }},
      {"redis",
       [](Settings& s, const std::string& v) {
         // An empty value is accepted, unlike for db, so --redis= can undo a MIRO_RANK_REDIS set
         // in the environment.
         s.redis = v;
         return true;
       }},
      {"sync",
       [](Settings& s, const std::string& v) {
         // Any word but "full" stores false here, so the next line has to refuse everything except
         // the two known words.
         s.fullSync = v == "full";
         return v == "full" || v == "normal";
       }},
      {"threads", IntInto(&Settings::threads, 1, 256)},
      {"max-score",
       [](Settings& s, const std::string& v) {
         auto n = ParseIntInRange(v, 1, 999'999'999);
         if (n) s.api.maxScore = *n;
         return n.has_value();
       }},
      {"max-body", CountInto(&ConnectionLimits::maxBodyBytes, 64, 1 << 20)},
      {"max-head", CountInto(&ConnectionLimits::maxHeadBytes, 512, 1 << 20)},
      {"max-headers", CountInto(&ConnectionLimits::maxHeaderCount, 4, 1000)},
      {"max-connections", CountInto(&ConnectionLimits::maxConnections, 1, 1'000'000)},
      {"max-connections-per-address",
       CountInto(&ConnectionLimits::maxConnectionsPerAddress, 1, 1'000'000)},
      {"max-queued", CountInto(&ConnectionLimits::maxQueued, 1, 1'000'000)},
      {"head-timeout-ms", MillisInto(&ConnectionLimits::headTimeout)},
      {"request-timeout-ms", MillisInto(&ConnectionLimits::requestTimeout)},
      {"read-timeout-ms", MillisInto(&ConnectionLimits::readTimeout)},
      {"write-timeout-ms", MillisInto(&ConnectionLimits::writeTimeout)},
      {"keep-alive-ms", MillisInto(&ConnectionLimits::keepAliveTimeout)},
      {"player-rate", RateInto(&Settings::playerRate)},
      {"address-rate", RateInto(&Settings::addressRate)},
      {"read-rate", RateInto(&Settings::readRate)},
      {"trust-forwarded-for",
       [](Settings& s, const std::string& v) {
         bool yes = false;
         // Words are tried before numbers: "yes" means one proxy and "no" none. "1" and "0" are
         // caught here too, with the same result as a count; "2" is no such word and falls through
         // to the number below.
         if (YesNo(v, yes)) {
           s.trustedHops = yes ? 1 : 0;
           return true;
         }
         auto n = ParseIntInRange(v, 0, 32);
         if (n) s.trustedHops = *n;
         return n.has_value();
       }},
      {"trusted-proxy",
       [](Settings& s, const std::string& v) {
         // A later value replaces the list rather than adding to it, so the flag overrides the
         // addresses from the environment. The content option below does the opposite.
         s.trustedProxies.clear();
         size_t begin = 0;
         while (begin <= v.size()) {
           size_t comma = v.find(',', begin);
           // Without another comma, comma is npos and the length becomes very large; substr cuts
           // it at the end of the text, so the last item needs no case of its own.
           auto range = AddressRange::Parse(v.substr(begin, comma - begin));
           if (!range) return false;
           s.trustedProxies.push_back(*range);
           if (comma == std::string::npos) break;
           begin = comma + 1;
         }
         return true;
       }},
      {"retry-after",
       [](Settings& s, const std::string& v) {
         auto n = ParseIntInRange(v, 1, 3600);
         if (n) s.api.retryAfterSeconds = *n;
         return n.has_value();
       }},
      {"top-cache-ms",
       [](Settings& s, const std::string& v) {
         // Zero is allowed here, unlike for the timeouts, because it turns the cache off.
         auto n = ParseIntInRange(v, 0, 60000);
         if (n) s.api.topCacheTtl = std::chrono::milliseconds(*n);
         return n.has_value();
       }},
      {"web",
       [](Settings& s, const std::string& v) {
         s.webDir = v;
         return true;
       }},
      {"web-isolation", [](Settings& s, const std::string& v) { return YesNo(v, s.webIsolation); }},
      {"verify", [](Settings& s, const std::string& v) { return YesNo(v, s.verify); }},
      {"content",
       [](Settings& s, const std::string& v) {
         // Repeatable; in the environment, folders apart by ':'.
         size_t begin = 0;
         // With <= the loop also runs once at the very end, so an empty value or a trailing colon
         // yields an empty folder and is refused: "a:" gives "a", then "".
         while (begin <= v.size()) {
           size_t colon = v.find(':', begin);
           std::string folder = v.substr(begin, colon - begin);
           if (folder.empty()) return false;
           // Nothing is cleared first, so folders add up over the environment and every --content:
           // "a:b" there and --content c give a, b, c.
           s.content.push_back(folder);
           if (colon == std::string::npos) break;
           begin = colon + 1;
         }
         return true;
       }},
      {"verifier",
       [](Settings& s, const std::string& v) {
         s.verifierProgram = v;
         return !v.empty();
       }},
      {"verifiers", IntInto(&Settings::verifiers, 0, 256)},
      {"verify-queue", IntInto(&Settings::verifyQueue, 0, 100000)},
      {"verify-wait-ms", IntInto(&Settings::verifyWaitMs, 100, 3'600'000)},
      {"verify-seconds", IntInto(&Settings::verifySeconds, 1, 3600)},
      {"max-run-frames", IntInto(&Settings::maxRunFrames, 60, 60 * 60 * 60 * 24)},
      {"claim-after-ms", IntInto(&Settings::claimAfterMs, 100, 3'600'000)},
      {"max-replay",
       [](Settings& s, const std::string& v) {
         auto n = ParseIntInRange(v, 1024, 1 << 20);
         if (n) s.api.maxReplayBytes = static_cast<std::size_t>(*n);
         return n.has_value();
       }},
  };
  return options;
}

// Maps a flag to its variable: "port-file" becomes MIRO_RANK_PORT_FILE.
std::string EnvName(const std::string& flag) {
  std::string name = "MIRO_RANK_";
  for (char c : flag) name += c == '-' ? '_' : static_cast<char>(std::toupper(c));
  return name;
}

}  // namespace

// The defaults and ranges quoted here are not derived from the code, so a change to an initialiser
// in Settings or to a table row must be repeated in this text. The raw string ends at the first
// closing parenthesis followed directly by a double quote, so the text must not contain that pair.
const char* SettingsHelp() {
  return R"(miro-rank-server: the Miro Run ranking board over HTTP

  --db FILE              SQLite file holding the boards (default miro-rank.db)
  --redis HOST:PORT      keep the boards in Redis instead, shared by several servers; a
                         password, if Redis wants one, goes in MIRO_RANK_REDIS_PASSWORD
  --host ADDR            address to listen on (default 127.0.0.1)
  --port N               port to listen on (default 8080; 0 picks a free one)
  --port-file FILE       write the port there once listening
  --sync full|normal     SQLite: full survives a power cut, normal only a crash (default full)
  --threads N            requests worked on at once (default 16); the connections
                         themselves take no thread
  --max-score N          highest score taken (default 100000000)
  --max-body BYTES       largest request body, chunked or not (default 131072: a submit
                         carries its replay)
  --max-head BYTES       largest request line and headers together (default 8192)
  --max-headers N        most header lines (default 64)
  --max-connections N    connections open at once, in all (default 20000)
  --max-connections-per-address N
                         connections open at once from one address (default 256; trusted
                         proxies are not counted)
  --max-queued N         requests waiting for a worker before 503 (default 2048)
  --head-timeout-ms N    time a request line and headers may take from their first byte
                         (default 5000)
  --request-timeout-ms N time a whole request may take to arrive (default 10000)
  --read-timeout-ms N    longest silence within a request, or before a new connection's first
                         request (default 5000)
  --write-timeout-ms N   longest time to send an answer (default 5000)
  --keep-alive-ms N      idle time between requests before a connection is closed (default 5000)
  --retry-after S        Retry-After told while the store cannot take writes (default 5)
  --top-cache-ms N       a board's first page is answered again until this process takes a
                         submit for it, or N ms pass (another process's submits; default 250;
                         0: off)
  --player-rate N/S      submits per player: N at once, N more every S seconds (default 6/60)
  --address-rate N/S     submits per client address (default 30/60)
  --read-rate N/S        reads per client address (default 600/60); 0 turns a limit off
  --trust-forwarded-for N  N proxies in front add X-Forwarded-For: the client is the entry N
                         from the right over every X-Forwarded-For line (0 or no: off)
  --trusted-proxy A,B/BITS  the proxies' addresses instead: the client is the first address
                         from the right that is not one of them
  --web DIR              serve the web build in DIR at /play/ (the board page links to it)
  --web-isolation yes    send the cross-origin isolation headers (COOP, COEP) with /play/

Runs are verified before they are ranked: each submit carries its replay, which a verifier
(miro-verifier, the game's own simulation) plays again; only a run that reproduces its score
is ranked.
  --content DIR          a game version to verify runs of: its content folder (repeatable;
                         in the environment, folders apart by ':'); needed unless --verify no
  --verify yes|no        no: rank scores as sent, without replays (tests and development)
  --verifier FILE        the verifier program (default: miro-verifier beside this program)
  --verifiers N          verifier processes this server runs (default 2; on Redis 0 leaves
                         the work to miro-verifier --redis processes elsewhere)
  --verify-queue N       runs waiting for a verifier at most; a submit past them is answered
                         503 verifier_busy (default 32)
  --verify-wait-ms N     how long a submit waits for its verdict (default 30000)
  --verify-seconds S     time one re-play may take (default 20)
  --max-run-frames N     longest run verified, in frames (default 216000: an hour)
  --max-replay BYTES     largest replay a submit may carry (default 65536)
  --claim-after-ms N     Redis: a job a verifier took and left this long goes to another
                         (default 15000)

Operators: with MIRO_RANK_ADMIN_TOKEN set in the environment (never a flag), /v1/admin/ takes
requests with "Authorization: Bearer <token>": hide an entry, ban a player (server/tools/
miro-rank-admin).

Every flag can also be set as an environment variable: --read-rate is MIRO_RANK_READ_RATE.
)";
}

// Expects args without the program name, since a first item that lacks "--" is refused. An empty
// result has two meanings: with help true the usage was asked for and error is left untouched,
// otherwise error holds the message.
std::optional<Settings> ParseSettings(const std::vector<std::string>& args, std::string& error,
                                      bool& help) {
  Settings settings;
  help = false;
  // The password and the token are read outside the table, so no flag exists for them.
  if (const char* password = std::getenv("MIRO_RANK_REDIS_PASSWORD")) {
    settings.redisPassword = password;
  }
  if (const char* token = std::getenv("MIRO_RANK_ADMIN_TOKEN")) settings.adminToken = token;
  for (const Option& option : Options()) {
    // A variable that is set but empty still counts as given: it reaches apply as "", which
    // options such as host refuse.
    if (const char* value = std::getenv(EnvName(option.flag).c_str())) {
      if (!option.apply(settings, value)) {
        error = EnvName(option.flag) + ": bad value";
        return std::nullopt;
      }
    }
  }
  for (size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    if (arg == "--help" || arg == "-h") {
      help = true;
      return std::nullopt;
    }
    if (arg.rfind("--", 0) != 0) {
      error = "unexpected argument: " + arg;
      return std::nullopt;
    }
    std::string flag = arg.substr(2);
    std::string value;
    // Splits at the first '=' only, so --web=a=b gives the value "a=b".
    if (auto eq = flag.find('='); eq != std::string::npos) {
      // The value must be taken before flag is shortened, as eq is a position in the full text.
      value = flag.substr(eq + 1);
      flag = flag.substr(0, eq);
    } else if (i + 1 < args.size()) {
      // Takes the next argument whatever it looks like and skips it in the loop. Yes/no options
      // need a value as well: --verify no, never a bare --verify.
      value = args[++i];
    } else {
      error = "--" + flag + " needs a value";
      return std::nullopt;
    }
    bool known = false;
    for (const Option& option : Options()) {
      if (flag != option.flag) continue;
      known = true;
      if (!option.apply(settings, value)) {
        error = "--" + flag + ": bad value";
        return std::nullopt;
      }
    }
    if (!known) {
      error = "unknown flag: --" + flag;
      return std::nullopt;
    }
  }
  return settings;
}

}  // namespace rank
