#pragma once

#include <cstdint>
#include <map>
#include <string_view>

#include "platform/audio/AudioClip.h"

namespace miro {

/// Where sound goes. The mixer (AudioSystem) keeps all timing itself and tells the device only
/// what to start, stop and at what gain, so that a run sounds and times the same on every device,
/// the silent one included.
class AudioDevice {
 public:
  using VoiceId = uint64_t;
  virtual ~AudioDevice() = default;

  virtual std::string_view Name() const = 0;
  /// Gets a clip ready to play: held whole in memory, or opened to be streamed as it plays.
  /// False (and the reason logged) when the device cannot; the clip then plays silently.
  virtual bool Prepare(const AudioClip& clip, bool streamed) = 0;
  /// Starts a prepared clip at once, from its beginning. A streamed clip takes the one stream
  /// over from any other.
  virtual void Start(VoiceId id, const AudioClip& clip, bool streamed, bool loop, float gain) = 0;
  virtual void SetGain(VoiceId id, float gain) = 0;
  /// Cuts a voice off.
  virtual void Stop(VoiceId id) = 0;
  /// The mixer is done with a voice that has come to its end by itself.
  virtual void Release(VoiceId id) = 0;
};

/// A device that plays nothing, for headless runs and machines without sound. It remembers the
/// gain of every voice it was given, so tests can see what a player would hear.
class SilentAudioDevice final : public AudioDevice {
 public:
  std::string_view Name() const override { return "silent"; }
  bool Prepare(const AudioClip&, bool) override { return true; }
  void Start(VoiceId id, const AudioClip&, bool, bool, float gain) override { gains[id] = gain; }
  void SetGain(VoiceId id, float gain) override {
    if (auto it = gains.find(id); it != gains.end()) it->second = gain;
  }
  void Stop(VoiceId id) override { gains.erase(id); }
  void Release(VoiceId id) override { gains.erase(id); }

  /// The gain of each voice that sounds now.
  const std::map<VoiceId, float>& Gains() const { return gains; }

 private:
  std::map<VoiceId, float> gains;
};

}  // namespace miro
