/*
 * Keeps the player's ranking identity in the settings store, with the secret encrypted.
 * LoadRankingIdentity uses the stored pair only if both the id and the opened secret have the
 * right form; otherwise it makes and saves a new pair. SealSecret and OpenSecret must agree on the
 * layout: Base64 over a 16-byte IV followed by the ciphertext.
 */
#include "platform/net/RankingIdentity.h"

#include "platform/store/Crypto.h"
#include "platform/store/SettingsStore.h"

namespace miro {

namespace {

std::string SealSecret(const std::string& secret, std::string_view keyText) {
  const Bytes iv = RandomBytes(16);
  Bytes sealed = iv;
  const Bytes cipher = AesCbcEncrypt(Sha256(keyText), iv, ToBytes(secret));
  sealed.insert(sealed.end(), cipher.begin(), cipher.end());
  return Base64Encode(sealed);
}

std::optional<std::string> OpenSecret(const std::string& sealed, std::string_view keyText) {
  try {
    const Bytes bytes = Base64Decode(sealed);
    // 16 bytes or fewer hold an IV at most, with nothing to decrypt.
    if (bytes.size() <= 16) return std::nullopt;
    const Bytes iv(bytes.begin(), bytes.begin() + 16);
    const Bytes cipher(bytes.begin() + 16, bytes.end());
    std::string secret = ToText(AesCbcDecrypt(Sha256(keyText), iv, cipher));
    // A different keyText may yield garbage without a CryptoError, so the text must also be the 64
    // digits of a 32-byte secret.
    if (!IsLowerHex(secret, 64)) return std::nullopt;
    return secret;
  } catch (const CryptoError&) {
    return std::nullopt;
  }
}

}  // namespace

bool IsLowerHex(std::string_view text, size_t count) {
  return text.size() == count &&
         text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// count is in bytes here but in digits in IsLowerHex: RandomHex(16) gives 32 digits.
std::string RandomHex(size_t count) {
  return HexOf(RandomBytes(count));
}

RankingPlayer LoadRankingIdentity(SettingsStore& store, std::string_view keyText,
                                  std::string* remark) {
  RankingPlayer player;
  const std::string id = store.GetString(kRankingPlayerIdKey);
  const std::string sealed = store.GetString(kRankingSecretKey);
  if (IsLowerHex(id, 32) && !sealed.empty()) {
    if (auto secret = OpenSecret(sealed, keyText)) {
      player.playerId = id;
      player.secret = std::move(*secret);
      return player;
    }
  }
  // Read before the keys are written below, after which it would be true every time.
  const bool hadOne = store.HasKey(kRankingPlayerIdKey) || store.HasKey(kRankingSecretKey);
  // A new id with the new secret: the old id's secret is lost, so the old id cannot be used.
  player.playerId = RandomHex(16);
  player.secret = RandomHex(32);
  store.SetString(kRankingPlayerIdKey, player.playerId);
  store.SetString(kRankingSecretKey, SealSecret(player.secret, keyText));
  if (remark) {
    *remark = hadOne ? "the stored ranking id could not be used; a new ranking id was made"
                     : "a ranking id was made for this player";
  }
  return player;
}

}  // namespace miro
