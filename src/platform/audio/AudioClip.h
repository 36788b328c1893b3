#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/core/Fields.h"

namespace miro {

/// The facts of one sound file (Ogg Vorbis), read from its headers without decoding it: the
/// mixer's timing runs on them, with or without a sound device.
struct AudioClip {
  std::filesystem::path file;
  std::string name;   // as authored: "BGM_Title" is sounds/BGM_Title.ogg under the assets
  double length = 0;  // seconds
  int sampleRate = 0;
  int channels = 0;
  /// Its file is still on its way (see AudioSystem::SetArrivalCheck): the facts above are read
  /// when it comes.
  bool arriving = false;
};

/// Longest sound held whole in memory; anything longer is streamed from its file.
inline constexpr double kMaxHeldClipSeconds = 30;
/// Longest sound at all.
inline constexpr double kMaxClipSeconds = 600;

/// Reads a clip's facts. Throws ContentError naming the file when it is missing, not Ogg
/// Vorbis, empty, longer than kMaxClipSeconds, or of a rate or channel count the game does not
/// play (8-192 kHz, mono or stereo).
AudioClip ReadAudioClip(const std::filesystem::path& file, std::string name);

/// A clip named in a field: "clip": "SE_Damage". Read with the file that names it.
class AudioClipRef {
 public:
  AudioClipRef() = default;
  explicit AudioClipRef(std::shared_ptr<const AudioClip> clip) : clip(std::move(clip)) {}
  const AudioClip* Get() const { return clip.get(); }
  const AudioClip* operator->() const { return clip.get(); }
  const std::shared_ptr<const AudioClip>& Shared() const { return clip; }
  explicit operator bool() const { return clip != nullptr; }

 private:
  std::shared_ptr<const AudioClip> clip;
};

void ReadValue(const nlohmann::json& j, AudioClipRef& out, const FieldContext& ctx);

}  // namespace miro
