/*
 * Holds the parts of HTTP handling that need no socket: decoding, lookups, log escaping and the
 * one-time reply. Paths and query parts go through the same Decode and differ only in how '+' is
 * read. Copies of an HttpReply share one Once, whose flag and destructor decide whether the send
 * function gets true or false.
 */
#include "Http.h"

namespace rank {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> Decode(std::string_view text, bool plusIsSpace) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      // Both digits must be there: for "%4" at i = 0, 2 >= 2 refuses it. A whole escape such as
      // %41 gives 4 * 16 + 1 = 65, the letter A.
      if (i + 2 >= text.size()) return std::nullopt;
      int high = HexValue(text[i + 1]);
      int low = HexValue(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      out.push_back(static_cast<char>(high * 16 + low));
      i += 2;
    } else if (c == '+' && plusIsSpace) {
      out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace

// The view points into headers, so it is valid only while the request lives and that list is
// unchanged.
std::optional<std::string_view> HttpRequest::Header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (key == name) return std::string_view(value);
  }
  return std::nullopt;
}

std::optional<std::string> HttpRequest::Query(const std::string& key) const {
  auto found = query.find(key);
  if (found == query.end()) return std::nullopt;
  return found->second;
}

void HttpResponse::SetHeader(std::string name, std::string value) {
  for (auto& [key, existing] : headers) {
    if (key == name) {
      existing = std::move(value);
      return;
    }
  }
  headers.emplace_back(std::move(name), std::move(value));
}

void HttpResponse::SetContent(std::string content, std::string contentType) {
  body = std::move(content);
  file.reset();
  SetHeader("Content-Type", std::move(contentType));
}

struct HttpReply::Once {
  std::function<void(bool)> send;
  std::atomic<bool> sent = false;

  // Runs when the last copy of the reply goes. An exception leaving a destructor would end the
  // program, so anything send throws is swallowed.
  ~Once() {
    if (sent) return;
    try {
      send(false);
    } catch (...) {
      // Out of memory while answering a failure: nothing more can be sent.
    }
  }
};

HttpReply::HttpReply(std::function<void(bool filled)> send) : once_(std::make_shared<Once>()) {
  once_->send = std::move(send);
}

void HttpReply::Send() const {
  // exchange reads and sets the flag in one step, so of two threads calling Send at once only one
  // sends.
  if (!once_->sent.exchange(true)) once_->send(true);
}

std::optional<std::string> DecodePath(std::string_view text) {
  return Decode(text, false);
}

std::optional<std::map<std::string, std::string>> ParseQuery(std::string_view text) {
  std::map<std::string, std::string> out;
  while (!text.empty()) {
    // Splitting comes before decoding, so an escaped & or = stays part of its key or value. A pair
    // without = gets an empty value.
    size_t amp = text.find('&');
    std::string_view pair = text.substr(0, amp);
    text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
    if (pair.empty()) continue;
    size_t eq = pair.find('=');
    auto key = Decode(pair.substr(0, eq), true);
    auto value = Decode(eq == std::string_view::npos ? "" : pair.substr(eq + 1), true);
    if (!key || !value) return std::nullopt;
    out[*key] = std::move(*value);
  }
  return out;
}

std::string LogEscape(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // As a signed char, a byte past ASCII would be negative and index kHex out of range. A line
    // feed, 10, becomes \x0a; a space is escaped too, so one field can't be taken for two.
    auto byte = static_cast<unsigned char>(c);
    if (byte > 0x20 && byte < 0x7F && c != '\\' && c != '"') {
      out.push_back(c);
    } else {
      out += "\\x";
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 15]);
    }
  }
  return out;
}

}  // namespace rank
