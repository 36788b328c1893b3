#include "platform/store/Crypto.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace miro {
namespace {

std::string OpenSslError() {
  const unsigned long code = ERR_get_error();
  if (code == 0) return "unknown OpenSSL error";
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  ERR_clear_error();
  return text;
}

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

Bytes Run(bool encrypt, const Bytes& key, const Bytes& iv, const Bytes& input) {
  if (key.size() != 32) {
    throw CryptoError("the AES-256 key must be 32 bytes, not " + std::to_string(key.size()));
  }
  if (iv.size() != 16)
    throw CryptoError("the AES IV must be 16 bytes, not " + std::to_string(iv.size()));
  CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv.data(),
                                encrypt ? 1 : 0) != 1) {
    throw CryptoError("cannot set up AES: " + OpenSslError());
  }
  Bytes out(input.size() + 16);
  int n = 0;
  if (EVP_CipherUpdate(ctx.get(), out.data(), &n, input.data(), static_cast<int>(input.size())) !=
      1) {
    throw CryptoError(std::string(encrypt ? "encryption" : "decryption") +
                      " failed: " + OpenSslError());
  }
  int tail = 0;
  if (EVP_CipherFinal_ex(ctx.get(), out.data() + n, &tail) != 1) {
    ERR_clear_error();
    throw CryptoError(encrypt
                          ? "encryption failed"
                          : "decryption failed: bad padding (wrong key, vector or damaged data)");
  }
  out.resize(static_cast<size_t>(n + tail));
  return out;
}

}  // namespace

Bytes AesCbcEncrypt(const Bytes& key, const Bytes& iv, const Bytes& plain) {
  return Run(true, key, iv, plain);
}

Bytes AesCbcDecrypt(const Bytes& key, const Bytes& iv, const Bytes& cipher) {
  if (cipher.empty() || cipher.size() % 16 != 0) {
    throw CryptoError("decryption failed: the data is not a whole number of AES blocks (" +
                      std::to_string(cipher.size()) + " bytes)");
  }
  return Run(false, key, iv, cipher);
}

std::string Base64Encode(const Bytes& data) {
  std::string out(4 * ((data.size() + 2) / 3), '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data.data(),
                                static_cast<int>(data.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

Bytes Base64Decode(std::string_view text) {
  if (text.size() % 4 != 0) {
    throw CryptoError("bad Base64: its length " + std::to_string(text.size()) +
                      " is not a multiple of 4");
  }
  // EVP_DecodeBlock accepts some things RFC 4648 does not (white space); check the alphabet.
  size_t padding = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool alpha = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '+' || c == '/';
    if (c == '=' && i + 2 >= text.size() && (i + 1 == text.size() || text[i + 1] == '=')) {
      ++padding;
    } else if (!alpha || padding > 0) {
      throw CryptoError("bad Base64: unexpected character at " + std::to_string(i));
    }
  }
  Bytes out(text.size() / 4 * 3);
  const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                static_cast<int>(text.size()));
  if (n < 0) throw CryptoError("bad Base64");
  // EVP_DecodeBlock counts the padding as zero bytes; drop them.
  out.resize(static_cast<size_t>(n) - padding);
  return out;
}

uint32_t SecureRandomIndex(uint32_t count) {
  if (count == 0) throw CryptoError("no range to draw from");
  // Rejection sampling keeps the draw uniform.
  const uint32_t limit = UINT32_MAX - UINT32_MAX % count;
  for (;;) {
    uint32_t value = 0;
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&value), sizeof value) != 1) {
      throw CryptoError("no random bytes: " + OpenSslError());
    }
    if (value < limit) return value % count;
  }
}

Bytes ToBytes(std::string_view text) {
  return Bytes(text.begin(), text.end());
}
std::string ToText(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace miro
