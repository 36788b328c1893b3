#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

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

/// What a device keeps for each voice it plays, by id, in the order they started (ids only grow,
/// so that is also the order of the ids). A handful of voices sound at once: a short list, kept
/// from sound to sound, so that starting one allocates nothing.
template <class T>
class VoiceTable {
 public:
  using VoiceId = AudioDevice::VoiceId;

  T* Find(VoiceId id) {
    auto it =
        std::find_if(entries.begin(), entries.end(), [id](const auto& e) { return e.first == id; });
    return it == entries.end() ? nullptr : &it->second;
  }
  void Set(VoiceId id, T value) {
    if (T* there = Find(id)) {
      *there = std::move(value);
    } else {
      entries.emplace_back(id, std::move(value));
    }
  }
  void Erase(VoiceId id) {
    std::erase_if(entries, [id](const auto& e) { return e.first == id; });
  }
  bool empty() const { return entries.empty(); }
  size_t size() const { return entries.size(); }
  auto begin() const { return entries.begin(); }
  auto end() const { return entries.end(); }

 private:
  std::vector<std::pair<VoiceId, T>> entries;
};

/// A device that plays nothing, for headless runs and machines without sound. It remembers the
/// gain of every voice it was given, so tests can see what a player would hear.
class SilentAudioDevice final : public AudioDevice {
 public:
  std::string_view Name() const override { return "silent"; }
  bool Prepare(const AudioClip&, bool) override { return true; }
  void Start(VoiceId id, const AudioClip&, bool, bool, float gain) override { gains.Set(id, gain); }
  void SetGain(VoiceId id, float gain) override {
    if (float* there = gains.Find(id)) *there = gain;
  }
  void Stop(VoiceId id) override { gains.Erase(id); }
  void Release(VoiceId id) override { gains.Erase(id); }

  /// The gain of each voice that sounds now, the oldest first.
  const VoiceTable<float>& Gains() const { return gains; }

 private:
  VoiceTable<float> gains;
};

}  // namespace miro
