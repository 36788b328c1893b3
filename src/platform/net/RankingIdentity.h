#pragma once

#include <string>
#include <string_view>

#include "platform/net/RankingStore.h"

namespace miro {

class SettingsStore;

/// Where the player's ranking id and secret are kept in the settings store.
inline constexpr const char* kRankingPlayerIdKey = "ranking.playerId";
inline constexpr const char* kRankingSecretKey = "ranking.secret";

/// Hex text of count random bytes from the system's cryptographic source (RandomBytes).
/// Throws CryptoError when the source fails.
std::string RandomHex(size_t count);

/// The player's id (16 random bytes) and secret (32 random bytes) as lowercase hex, read from
/// the settings store, or made and saved there on first use or when what is stored cannot be
/// used. The secret is stored encrypted (AES-256-CBC under a key made from keyText, with a
/// random IV), never in clear. `remark` says what happened, for the log; it never holds the
/// secret. The name is left empty.
RankingPlayer LoadRankingIdentity(SettingsStore& store, std::string_view keyText,
                                  std::string* remark);

/// Whether text is count lowercase hex digits.
bool IsLowerHex(std::string_view text, size_t count);

}  // namespace miro
