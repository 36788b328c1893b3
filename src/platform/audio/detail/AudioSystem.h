#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioDevice.h"

namespace miro {

/// One group of a mixer: its exposed volume parameter and its gain in decibels. Shared by the
/// mixer that owns it and the voices that play through it.
struct AudioGroupState {
  std::string name;
  std::string volumeParameter;
  float volume = 0;  // dB; kSilentDecibel and below is silence
};

/// The mixer's clock and voices. Time here is real time (the unscaled frame time: exactly 1/60 s a
/// frame headless), so a delay or a clip's end comes at the same frame on every device. A voice
/// is playing from its request, through any delay, to the end of its clip (forever when it loops)
/// or until it is stopped.
class AudioSystem final {
 public:
  /// The current world's audio system, or none.
  static AudioSystem* Current();

  using VoiceId = AudioDevice::VoiceId;
  static constexpr float kSilentDecibel = -80;

  /// Sounds are read from soundFolder; nullptr plays on a silent device of its own.
  AudioSystem(std::filesystem::path soundFolder, AudioDevice* device);
  ~AudioSystem();
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  AudioDevice& Device() { return *device; }

  /// A clip by name (sounds/<name>.ogg), read once. Throws ContentError naming the file.
  std::shared_ptr<const AudioClip> Clip(const std::string& name);
  /// Says which sound files are still on their way (a page fetches its music once the game
  /// runs); set it before any clip is read. A clip of such a file is arriving: its voices keep
  /// their time on the clock as any other (one that does not loop lasts until its length is
  /// known), and the device gets the clip ready and starts the voices still playing at the
  /// first Advance after it came. By default every file is there.
  void SetArrivalCheck(std::function<bool(const std::filesystem::path&)> stillArriving);
  /// Gets a clip ready on the device, once per way of playing it; false when it cannot play.
  bool Prepare(const AudioClip& clip, bool streamed);

  struct VoiceDef {
    std::shared_ptr<const AudioClip> clip;
    std::shared_ptr<const AudioGroupState> group;  // none: full gain
    float volume = 1;                              // linear, 0..1
    bool streamed = false;  // a new stream takes over from the last, unless that one fades out
    bool loop = false;
    double delay = 0;   // seconds; 0 starts at once, inside the current frame
    double fadeIn = 0;  // seconds from silence to its full gain once it starts
    uint64_t owner = 0;
  };
  VoiceId Start(VoiceDef def);
  /// Stops every voice of an owner, those still waiting out a delay too.
  void StopOwner(uint64_t owner);
  /// Fades every sounding voice of an owner to silence over `seconds`, then ends it; one still
  /// waiting out a delay ends at once. A stream fading out keeps sounding under the next one:
  /// two pieces of music cross-fade.
  void FadeOwner(uint64_t owner, double seconds);
  /// Gives the voices of an owner still waiting out a delay another clip; false when it has
  /// none waiting.
  bool ReplaceWaiting(uint64_t owner, std::shared_ptr<const AudioClip> clip);
  bool IsPlaying(uint64_t owner) const;
  /// A fresh owner id for a source.
  uint64_t NewOwner() { return ++lastOwner; }

  /// Moves the clock on by one frame's real time: due voices start, finished ones end.
  void Advance(double realSeconds);
  double Clock() const { return clock; }

  /// Out of focus (another window, the app in the background) everything is muted; the
  /// clock goes on, so nothing is late when the player comes back.
  void SetFocused(bool value);
  bool Focused() const { return focused; }

  /// Sends every voice's gain to the device again: after a group's volume changed.
  void RefreshGains();

  /// A gain that goes from one factor to another over a time of the clock.
  struct Fade {
    float from = 1;
    float to = 1;
    double start = 0;
    double seconds = 0;
    bool endsVoice = false;  // a fade out: the voice ends with it
    float At(double clock) const;
    bool Over(double clock) const { return clock >= start + seconds; }
  };
  struct Voice {
    VoiceId id = 0;
    VoiceDef def;
    double startAt = 0;  // clock time
    bool started = false;
    float gain = -1;  // last sent to the device
    Fade fade;
    double EndAt() const;
  };
  const std::vector<Voice>& Voices() const { return voices; }

  /// The linear gain of a decibel value; kSilentDecibel and below is 0.
  static float DecibelToGain(float decibel);

 private:
  void startNow(Voice& voice);
  float gainOf(const Voice& voice) const;
  /// Reads the clips whose files have come and starts their voices on the device.
  void takeArrivals();

  std::filesystem::path soundFolder;
  std::unique_ptr<AudioDevice> ownDevice;
  AudioDevice* device;
  std::map<std::string, std::shared_ptr<const AudioClip>> clips;
  std::function<bool(const std::filesystem::path&)> stillArriving;
  std::vector<std::shared_ptr<AudioClip>> arriving;  // also in clips, until they come
  std::map<std::pair<std::string, bool>, bool> prepared;
  std::vector<Voice> voices;
  std::vector<VoiceId> dueNow;  // kept from frame to frame
  double clock = 0;
  bool focused = true;
  VoiceId lastVoice = 0;
  uint64_t lastOwner = 0;
};

}  // namespace miro
