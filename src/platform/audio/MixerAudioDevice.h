#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioDevice.h"

struct Mix_Chunk;
struct SDL_mutex;

namespace miro {

/// The sound device through SDL2_mixer: effects are held whole and mixed on channels; music is
/// streamed from its file (decoded by libvorbisfile as it plays) and mixed in where SDL_mixer
/// mixes its music, each stream at its own gain, so that two pieces cross-fade. 48 kHz stereo
/// with a buffer of 1024 samples, so a sound starts at most about 21 ms after its request.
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
  MixerAudioDevice();
  struct Playing {
    bool music = false;
    int channel = -1;
    unsigned serial = 0;  // the channel's finish count when it started
  };
  struct Stream;
  bool stillOurs(const Playing& p) const;
  /// Called on SDL's audio thread: adds every stream's next samples into the output.
  static void MixStreams(void* self, uint8_t* out, int bytes);
  void endStream(VoiceId id);

  std::string name;
  std::map<std::string, Mix_Chunk*> chunks;
  VoiceTable<Playing> playing;
  // The streams that sound, shared with the audio thread under the lock.
  SDL_mutex* lock = nullptr;
  std::vector<std::unique_ptr<Stream>> streams;
  std::vector<int16_t> decoded;  // the audio thread's buffer, kept from call to call
};

}  // namespace miro
