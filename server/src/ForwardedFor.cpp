/*
 * Works out a client's address from the connection's peer and the X-Forwarded-For entries, and
 * matches addresses against ranges. AddressBytes brings every text into one 16-byte form, on which
 * both AddressRange and CanonicalAddress rest, so IPv4 and IPv6 share one comparison.
 * ClientAddress uses the trusted ranges when there are any and the hop count otherwise.
 */
#include "ForwardedFor.h"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace rank {
namespace {

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The 16 bytes of an address (IPv4 mapped into IPv6), with its port taken off.
std::optional<std::array<std::uint8_t, 16>> AddressBytes(std::string_view text) {
  text = Trim(text);
  if (!text.empty() && text.front() == '[') {
    auto close = text.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    // "[::1]:80" has its bracket at 4, so 3 characters are taken: "::1". A single colon below
    // means IPv4 with a port, as a bare IPv6 address has at least two.
    text = text.substr(1, close - 1);
  } else if (std::count(text.begin(), text.end(), ':') == 1) {
    text = text.substr(0, text.find(':'));
  }
  // inet_pton needs a terminated string. The size must stay below the buffer's, so that at least
  // one of its zero bytes remains after the copy.
  if (text.empty() || text.size() >= INET6_ADDRSTRLEN) return std::nullopt;
  char buffer[INET6_ADDRSTRLEN] = {};
  std::memcpy(buffer, text.data(), text.size());
  std::array<std::uint8_t, 16> bytes{};
  in_addr v4{};
  if (inet_pton(AF_INET, buffer, &v4) == 1) {
    bytes[10] = bytes[11] = 0xFF;
    std::memcpy(bytes.data() + 12, &v4, 4);
    return bytes;
  }
  in6_addr v6{};
  if (inet_pton(AF_INET6, buffer, &v6) == 1) {
    std::memcpy(bytes.data(), &v6, 16);
    return bytes;
  }
  return std::nullopt;
}

bool IsMappedV4(const std::array<std::uint8_t, 16>& bytes) {
  static constexpr std::uint8_t kPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  return std::memcmp(bytes.data(), kPrefix, 12) == 0;
}

}  // namespace

std::optional<AddressRange> AddressRange::Parse(std::string_view text) {
  auto slash = text.find('/');
  auto bytes = AddressBytes(text.substr(0, slash));
  if (!bytes) return std::nullopt;
  AddressRange range;
  range.bytes = *bytes;
  const int width = IsMappedV4(*bytes) ? 32 : 128;
  int bits = width;
  if (slash != std::string_view::npos) {
    std::string_view count = text.substr(slash + 1);
    auto [end, error] = std::from_chars(count.data(), count.data() + count.size(), bits);
    if (error != std::errc() || end != count.data() + count.size() || bits < 0 || bits > width) {
      return std::nullopt;
    }
  }
  range.bits = bits + (128 - width);
  return range;
}

bool AddressRange::Contains(std::string_view address) const {
  auto other = AddressBytes(address);
  if (!other) return false;
  int full = bits / 8;
  if (std::memcmp(bytes.data(), other->data(), static_cast<size_t>(full)) != 0) return false;
  int rest = bits % 8;
  // Also keeps a full 128-bit range from reading a byte past the end, since `full` is then 16.
  if (rest == 0) return true;
  auto mask = static_cast<std::uint8_t>(0xFF << (8 - rest));
  return (bytes[static_cast<size_t>(full)] & mask) == ((*other)[static_cast<size_t>(full)] & mask);
}

std::optional<std::string> CanonicalAddress(std::string_view text) {
  auto bytes = AddressBytes(text);
  if (!bytes) return std::nullopt;
  char buffer[INET6_ADDRSTRLEN] = {};
  if (IsMappedV4(*bytes)) {
    inet_ntop(AF_INET, bytes->data() + 12, buffer, sizeof(buffer));
  } else {
    inet_ntop(AF_INET6, bytes->data(), buffer, sizeof(buffer));
  }
  return std::string(buffer);
}

ProxyTrust::ProxyTrust(int hops, std::vector<AddressRange> proxies)
    : hops_(hops), proxies_(std::move(proxies)) {}

bool ProxyTrust::IsTrustedProxy(std::string_view address) const {
  return std::any_of(proxies_.begin(), proxies_.end(),
                     [&](const AddressRange& range) { return range.Contains(address); });
}

std::string ProxyTrust::ClientAddress(const std::string& peer,
                                      const std::vector<std::string_view>& forwardedLines) const {
  if (!Enabled()) return peer;
  std::vector<std::string_view> entries;
  for (std::string_view line : forwardedLines) {
    while (true) {
      auto comma = line.find(',');
      std::string_view entry = Trim(line.substr(0, comma));
      if (!entry.empty()) entries.push_back(entry);
      if (comma == std::string_view::npos) break;
      line.remove_prefix(comma + 1);
    }
  }
  if (!proxies_.empty()) {
    std::string client = peer;
    // A peer outside the ranges is itself the client, and the header is ignored.
    if (!IsTrustedProxy(client)) return client;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
      // An entry that is no address was not written by a proxy of ours: the hop before it is
      // the last one known.
      auto address = CanonicalAddress(*it);
      if (!address) return client;
      client = *address;
      if (!IsTrustedProxy(client)) return client;
    }
    return client;
  }
  if (entries.empty()) return peer;
  // The hop count is above zero here, so the index stays inside the list. With three entries, 1
  // hop picks the last and 2 the middle one; 5 hops fall back to the first.
  size_t from = entries.size() >= static_cast<size_t>(hops_) ? entries.size() - hops_ : 0;
  auto address = CanonicalAddress(entries[from]);
  // An entry that is no address gives the peer instead of the raw text.
  return address ? *address : peer;
}

}  // namespace rank
