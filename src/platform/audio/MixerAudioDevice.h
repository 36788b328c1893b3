#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/audio/AudioDevice.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace miro {

/// The sound device through SDL2_mixer: effects are held whole and mixed on channels, music is
/// streamed from its file on SDL_mixer's one music stream. 48 kHz stereo with a buffer of 1024
/// samples, so a sound starts at most about 21 ms after its request.
class MixerAudioDevice final : public AudioDevice {
 public:
  static constexpr int kRate = 48000;
  static constexpr int kBufferSamples = 1024;

  /// Opens the default output; nullptr and the reason in error when there is none.
  static std::unique_ptr<MixerAudioDevice> Open(std::string& error);
  ~MixerAudioDevice() override;
  MixerAudioDevice(const MixerAudioDevice&) = delete;
  MixerAudioDevice& operator=(const MixerAudioDevice&) = delete;

  std::string_view Name() const override { return name; }
  bool Prepare(const AudioClip& clip, bool streamed) override;
  void Start(VoiceId id, const AudioClip& clip, bool streamed, bool loop, float gain) override;
  void SetGain(VoiceId id, float gain) override;
  void Stop(VoiceId id) override;
  void Release(VoiceId id) override;

 private:
  MixerAudioDevice() = default;
  struct Playing {
    bool music = false;
    int channel = -1;
    unsigned serial = 0;  // the channel's (or the stream's) finish count when it started
  };
  bool stillOurs(const Playing& p) const;

  std::string name;
  std::map<std::string, Mix_Chunk*> chunks;
  std::map<std::string, Mix_Music*> streams;
  VoiceTable<Playing> playing;
};

}  // namespace miro
