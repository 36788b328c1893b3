#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace miro {

using Bytes = std::vector<uint8_t>;

/// A failed decoding, decryption or random draw; the message says which and why.
class CryptoError final : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// AES-256-CBC with PKCS7 padding, over mbedTLS. The key must be 32 bytes and the IV 16.
Bytes AesCbcEncrypt(const Bytes& key, const Bytes& iv, const Bytes& plain);
Bytes AesCbcDecrypt(const Bytes& key, const Bytes& iv, const Bytes& cipher);

/// Base64 of RFC 4648, standard alphabet, padded, no line breaks.
std::string Base64Encode(const Bytes& data);
/// Strict: anything but a whole, padded standard Base64 text is an error.
Bytes Base64Decode(std::string_view text);

/// The SHA-256 digest (32 bytes) of the text.
Bytes Sha256(std::string_view text);

/// count bytes from a generator seeded from the system's cryptographic random source (the
/// kernel's on the desktop, the browser's in a page). Throws CryptoError when it fails.
Bytes RandomBytes(size_t count);
/// A uniformly drawn number in [0, count), from the same generator.
uint32_t SecureRandomIndex(uint32_t count);

/// Lowercase hexadecimal, two digits a byte.
std::string HexOf(const Bytes& bytes);

Bytes ToBytes(std::string_view text);
std::string ToText(const Bytes& bytes);

}  // namespace miro
