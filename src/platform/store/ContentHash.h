#pragma once

#include <array>
#include <cstdint>
#include <filesystem>

namespace miro {

/// What a game's simulation reads, as one SHA-256: every file under the asset root's scenes/,
/// templates/, data/, maps/ and settings/, in the order of their paths, each as its path (from
/// the root, with '/'), its size and its bytes. Pictures, sounds, fonts and notes (.png .svg .jpg
/// .ogg .wav .ttf .otf .md .txt) are left out: they change how the game looks and sounds, never
/// what happens in it. Two folders with the same hash play every run the same. Throws
/// std::runtime_error naming a file that cannot be read.
std::array<uint8_t, 32> ContentHash(const std::filesystem::path& assetRoot);

}  // namespace miro
