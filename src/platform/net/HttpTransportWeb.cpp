#include <emscripten/fetch.h>

#include <cctype>
#include <cstring>
#include <map>
#include <tuple>

#include "platform/net/HttpRankingStore.h"

namespace miro {

namespace {

using RequestKey = std::tuple<std::string, std::string, std::string>;  // method, path, body

/// One request on its way, then its answer, kept until the transport forgets it.
struct Exchange {
  bool done = false;
  HttpAnswer answer;
  size_t maxBytes = 0;
  std::string body;  // the request's, alive while the browser sends it
  std::vector<std::string> headerText;
  std::vector<const char*> headers;
};

std::string RetryAfter(emscripten_fetch_t* fetch) {
  const size_t length = emscripten_fetch_get_response_headers_length(fetch);
  std::string all(length + 1, '\0');
  emscripten_fetch_get_response_headers(fetch, all.data(), all.size());
  all.resize(length);
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\n', start);
    if (end == std::string::npos) end = all.size();
    std::string line = all.substr(start, end - start);
    start = end + 1;
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name != "retry-after") continue;
    std::string value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.erase(0, 1);
    while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.pop_back();
    return value;
  }
  return "";
}

/// Called by the browser when the request ended, on the frame's thread, between frames.
void Finished(emscripten_fetch_t* fetch) {
  auto* exchange = static_cast<Exchange*>(fetch->userData);
  HttpAnswer& a = exchange->answer;
  if (fetch->status == 0) {
    a.why = "the browser got no answer (offline, refused or timed out)";
  } else if (fetch->numBytes > exchange->maxBytes) {
    a.tooLarge = true;
  } else {
    a.answered = true;
    a.status = fetch->status;
    a.body.assign(fetch->data, static_cast<size_t>(fetch->numBytes));
    a.retryAfter = RetryAfter(fetch);
  }
  exchange->done = true;
  emscripten_fetch_close(fetch);
}

}  // namespace

/// The page's fetch: requests go out at once, and their answers are kept by request (the
/// ranking client asks again until they are in, then once more for each while it finishes).
struct HttpTransport::Impl {
  std::string origin;
  Timeouts timeouts;
  std::map<RequestKey, std::unique_ptr<Exchange>> exchanges;
};

HttpTransport::HttpTransport(const ServerAddress& address, Timeouts timeouts)
    : impl(std::make_unique<Impl>()) {
  impl->origin = address.scheme + "://" + address.host + ":" + std::to_string(address.port);
  impl->timeouts = timeouts;
}

// Answers still on their way would call back into freed memory: they are left to run out.
HttpTransport::~HttpTransport() {
  for (auto& [key, exchange] : impl->exchanges) {
    if (!exchange->done) exchange.release();
  }
}

HttpAnswer HttpTransport::Send(const std::string& method, const std::string& path,
                               const std::string& body, size_t maxBytes) {
  const RequestKey key{method, path, body};
  auto found = impl->exchanges.find(key);
  if (found != impl->exchanges.end()) {
    if (!found->second->done) throw RankingPending{};
    return found->second->answer;
  }
  auto exchange = std::make_unique<Exchange>();
  exchange->maxBytes = maxBytes;
  exchange->body = body;
  exchange->headerText = {"Accept", "application/json"};
  if (!body.empty()) {
    exchange->headerText.push_back("Content-Type");
    exchange->headerText.push_back("application/json");
  }
  for (const std::string& h : exchange->headerText) exchange->headers.push_back(h.c_str());
  exchange->headers.push_back(nullptr);

  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::strncpy(attr.requestMethod, method.c_str(), sizeof attr.requestMethod - 1);
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
  attr.requestHeaders = exchange->headers.data();
  if (!body.empty()) {
    attr.requestData = exchange->body.data();
    attr.requestDataSize = exchange->body.size();
  }
  // The browser's request has one timeout, for all of it.
  attr.timeoutMSecs = static_cast<unsigned long>(impl->timeouts.requestMs);
  attr.userData = exchange.get();
  attr.onsuccess = Finished;
  attr.onerror = Finished;
  const std::string url = impl->origin + path;
  impl->exchanges.emplace(key, std::move(exchange));
  emscripten_fetch(&attr, url.c_str());
  throw RankingPending{};
}

void HttpTransport::Cancel() {}

void HttpTransport::Forget() {
  for (auto it = impl->exchanges.begin(); it != impl->exchanges.end();) {
    if (it->second->done) {
      it = impl->exchanges.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace miro
