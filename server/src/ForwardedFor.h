#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rank {

// An address range, "10.0.0.0/8", "::1" or "fd00::/8"; a lone address is the range of one.
struct AddressRange {
  std::array<std::uint8_t, 16> bytes{};  // IPv4 as IPv4-mapped IPv6
  int bits = 128;

  static std::optional<AddressRange> Parse(std::string_view text);
  bool Contains(std::string_view address) const;
};

// Which proxies in front of the server may say who the client is, and how the client's address
// is read from what they add: the X-Forwarded-For entries of every header line, in order.
//
// - With trusted proxy addresses: walking from the connection's peer leftwards, the first
//   address that is not a trusted proxy is the client (the leftmost when all are trusted).
// - With a count of N proxies: the entry N hops from the right; the leftmost when there are
//   fewer entries.
// - With neither: the peer. Whatever a client writes itself can only stand to the left of what
//   the proxies add, so it is never taken.
class ProxyTrust {
 public:
  ProxyTrust() = default;
  ProxyTrust(int hops, std::vector<AddressRange> proxies);

  bool Enabled() const { return hops_ > 0 || !proxies_.empty(); }
  bool IsTrustedProxy(std::string_view address) const;

  // `forwardedLines` are the X-Forwarded-For header values in the order they came.
  std::string ClientAddress(const std::string& peer,
                            const std::vector<std::string_view>& forwardedLines) const;

 private:
  int hops_ = 0;
  std::vector<AddressRange> proxies_;
};

// The address in canonical text ("::ffff:1.2.3.4" as "1.2.3.4"), or nullopt when the text is
// not an IPv4 or IPv6 address; "[::1]:80" and "1.2.3.4:80" lose their port.
std::optional<std::string> CanonicalAddress(std::string_view text);

}  // namespace rank
