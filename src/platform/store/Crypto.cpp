/*
 * Wraps mbedTLS for encryption, Base64, hashing and random draws, and turns its error codes into
 * CryptoError. Both AES directions go through Run, which checks the key and IV sizes and builds a
 * fresh cipher context per call. Random draws share one locked generator, built at the first draw.
 * Output buffers are sized for the longest result and then cut to the length mbedTLS reports.
 */
#include "platform/store/Crypto.h"

#include <mbedtls/base64.h>
#include <mbedtls/cipher.h>
#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/error.h>
#include <mbedtls/sha256.h>

#include <cstring>
#include <mutex>

namespace miro {
namespace {

std::string MbedError(int code) {
  char text[160];
  mbedtls_strerror(code, text, sizeof text);
  return text;
}

// Frees the context on each way out of Run, exceptions included. A copy would free the same inner
// state twice.
struct Cipher {
  mbedtls_cipher_context_t ctx;
  Cipher() { mbedtls_cipher_init(&ctx); }
  ~Cipher() { mbedtls_cipher_free(&ctx); }
  Cipher(const Cipher&) = delete;
  Cipher& operator=(const Cipher&) = delete;
};

Bytes Run(bool encrypt, const Bytes& key, const Bytes& iv, const Bytes& input) {
  if (key.size() != 32) {
    throw CryptoError("the AES-256 key must be 32 bytes, not " + std::to_string(key.size()));
  }
  if (iv.size() != 16)
    throw CryptoError("the AES IV must be 16 bytes, not " + std::to_string(iv.size()));
  Cipher c;
  int rc = mbedtls_cipher_setup(&c.ctx, mbedtls_cipher_info_from_type(MBEDTLS_CIPHER_AES_256_CBC));
  // Each set-up step runs only if the one before returned 0, so the check below reports the first
  // failure.
  if (rc == 0)
    rc =
        mbedtls_cipher_setkey(&c.ctx, key.data(), 256, encrypt ? MBEDTLS_ENCRYPT : MBEDTLS_DECRYPT);
  if (rc == 0) rc = mbedtls_cipher_set_padding_mode(&c.ctx, MBEDTLS_PADDING_PKCS7);
  if (rc != 0) throw CryptoError("cannot set up AES: " + MbedError(rc));
  // PKCS7 adds 1 to 16 bytes, so one more block is enough: 5 bytes encrypt to 16, and 16 bytes to
  // 32.
  Bytes out(input.size() + 16);
  size_t n = 0;
  rc = mbedtls_cipher_crypt(&c.ctx, iv.data(), iv.size(), input.data(), input.size(), out.data(),
                            &n);
  if (rc == MBEDTLS_ERR_CIPHER_INVALID_PADDING) {
    throw CryptoError("decryption failed: bad padding (wrong key, vector or damaged data)");
  }
  if (rc != 0) {
    throw CryptoError(std::string(encrypt ? "encryption" : "decryption") +
                      " failed: " + MbedError(rc));
  }
  out.resize(n);
  return out;
}

/// One generator for the process, seeded once from the system's entropy; the ranking client's
/// thread and the frame's may both draw from it.
class Generator final {
 public:
  Generator() {
    mbedtls_entropy_init(&entropy);
    mbedtls_ctr_drbg_init(&drbg);
    static constexpr char kPersonal[] = "miro-run";
    // The generator keeps a pointer to the entropy member and returns to it when it reseeds. That
    // is why the object cannot be copied and why the destructor frees the generator before the
    // entropy.
    seeded = mbedtls_ctr_drbg_seed(&drbg, mbedtls_entropy_func, &entropy,
                                   reinterpret_cast<const unsigned char*>(kPersonal),
                                   sizeof kPersonal - 1);
  }
  ~Generator() {
    mbedtls_ctr_drbg_free(&drbg);
    mbedtls_entropy_free(&entropy);
  }
  Generator(const Generator&) = delete;
  Generator& operator=(const Generator&) = delete;

  void Fill(uint8_t* out, size_t count) {
    std::lock_guard lock(mutex);
    // A failed seeding does not throw in the constructor; its code is kept, and each later draw
    // fails with it.
    if (seeded != 0) throw CryptoError("no random source: " + MbedError(seeded));
    while (count > 0) {
      // mbedTLS refuses a larger single request, so long fills are drawn in parts, all under the
      // one lock.
      const size_t part = std::min<size_t>(count, MBEDTLS_CTR_DRBG_MAX_REQUEST);
      const int rc = mbedtls_ctr_drbg_random(&drbg, out, part);
      if (rc != 0) throw CryptoError("no random bytes: " + MbedError(rc));
      out += part;
      count -= part;
    }
  }

 private:
  std::mutex mutex;
  mbedtls_entropy_context entropy;
  mbedtls_ctr_drbg_context drbg;
  // The result code of seeding, not a flag: 0 means the generator is ready.
  int seeded = 0;
};

Generator& TheGenerator() {
  static Generator generator;
  return generator;
}

}  // namespace

Bytes AesCbcEncrypt(const Bytes& key, const Bytes& iv, const Bytes& plain) {
  return Run(true, key, iv, plain);
}

Bytes AesCbcDecrypt(const Bytes& key, const Bytes& iv, const Bytes& cipher) {
  // Even an empty text encrypts to one full block of padding, so empty data cannot be the result
  // of an encryption.
  if (cipher.empty() || cipher.size() % 16 != 0) {
    throw CryptoError("decryption failed: the data is not a whole number of AES blocks (" +
                      std::to_string(cipher.size()) + " bytes)");
  }
  return Run(false, key, iv, cipher);
}

std::string Base64Encode(const Bytes& data) {
  // Four characters for each started group of three bytes, plus the zero byte mbedTLS writes at
  // the end: 5 bytes need 9, and the resize leaves 8.
  std::string out(4 * ((data.size() + 2) / 3) + 1, '\0');
  size_t n = 0;
  const int rc = mbedtls_base64_encode(reinterpret_cast<unsigned char*>(out.data()), out.size(), &n,
                                       data.data(), data.size());
  if (rc != 0) throw CryptoError("cannot encode Base64: " + MbedError(rc));
  out.resize(n);
  return out;
}

Bytes Base64Decode(std::string_view text) {
  if (text.size() % 4 != 0) {
    throw CryptoError("bad Base64: its length " + std::to_string(text.size()) +
                      " is not a multiple of 4");
  }
  // mbedTLS skips white space and line breaks, which RFC 4648 does not allow; check the
  // alphabet and where the padding stands first.
  size_t padding = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool alpha = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '+' || c == '/';
    // Accepts '=' in the last two places only, and in the last but one only if another follows:
    // "QQ==" passes, "QQ=A" fails at 2 and "Q=Q=" at 1. The end is tested first, so text[i + 1]
    // stays in range.
    if (c == '=' && i + 2 >= text.size() && (i + 1 == text.size() || text[i + 1] == '=')) {
      ++padding;
    } else if (!alpha || padding > 0) {
      throw CryptoError("bad Base64: unexpected character at " + std::to_string(i));
    }
  }
  // Room for unpadded text; "QQ==" gets 3 bytes here and is cut to 1 below.
  Bytes out(text.size() / 4 * 3);
  size_t n = 0;
  const int rc = mbedtls_base64_decode(
      out.data(), out.size(), &n, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  if (rc != 0) throw CryptoError("bad Base64: " + MbedError(rc));
  out.resize(n);
  return out;
}

Bytes Sha256(std::string_view text) {
  Bytes digest(32);
  // The final 0 selects SHA-256; a 1 would give SHA-224.
  const int rc = mbedtls_sha256_ret(reinterpret_cast<const unsigned char*>(text.data()),
                                    text.size(), digest.data(), 0);
  if (rc != 0) throw CryptoError("SHA-256 failed: " + MbedError(rc));
  return digest;
}

Bytes RandomBytes(size_t count) {
  Bytes bytes(count);
  TheGenerator().Fill(bytes.data(), count);
  return bytes;
}

uint32_t SecureRandomIndex(uint32_t count) {
  if (count == 0) throw CryptoError("no range to draw from");
  // Rejection sampling keeps the draw uniform.
  const uint32_t limit = UINT32_MAX - UINT32_MAX % count;
  for (;;) {
    uint32_t value = 0;
    TheGenerator().Fill(reinterpret_cast<uint8_t*>(&value), sizeof value);
    if (value < limit) return value % count;
  }
}

std::string HexOf(const Bytes& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    // High half first: 0xAF becomes "af".
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

// Copies byte for byte, zero bytes included, with no change of encoding; ToText is the reverse.
Bytes ToBytes(std::string_view text) {
  return Bytes(text.begin(), text.end());
}
std::string ToText(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace miro
