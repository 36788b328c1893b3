#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/detail/AudioSystem.h"
#include "platform/core/Component.h"
#include "platform/core/Fields.h"

namespace miro {

/// One group of a mixer as authored: {"name": "SE", "volumeParameter": "SEVolume", "volume": 0}.
struct AudioMixerGroup {
  std::string name;
  std::string volumeParameter;  // exposed: set and read by this name; none when empty
  float volume = 0;             // decibels, AudioMixer::kMinDecibel to kMaxDecibel
  void Describe(FieldReader& f);
};

/// A mixer: named groups that sources play through, each with a gain in decibels that code sets
/// by the group's exposed parameter name.
class AudioMixer final : public Component {
 public:
  static constexpr float kMinDecibel = -80;  // silence
  static constexpr float kMaxDecibel = 20;

  void Describe(FieldReader& f) override;
  /// Sets an exposed parameter, clamped to [-80, 20] dB, at once for every voice of its group.
  /// False, and nothing changed, for an unknown name or a value that is not a number.
  bool SetFloat(std::string_view parameter, float decibel);
  /// Reads an exposed parameter; false for an unknown name.
  bool GetFloat(std::string_view parameter, float& decibel) const;
  /// Every exposed parameter with its gain in decibels, in the groups' order.
  std::vector<std::pair<std::string, float>> ExposedParameters() const;
  /// The group of that name, or nullptr.
  std::shared_ptr<const AudioGroupState> Group(std::string_view name) const;

 protected:
  void OnCreate() override;

 private:
  std::vector<AudioMixerGroup> groups;
  std::vector<std::shared_ptr<AudioGroupState>> states;
};

/// Plays one clip through a group of a mixer. Play starts it over; PlayOneShot plays it once
/// more on top of whatever it already plays, so repeated effects overlap. Music is "stream": it is
/// read from its file as it plays, and one stream sounds at a time, but for a cross-fade: a
/// source may have `variants`, other clips that CrossFadeTo fades it over to (a run's piece for
/// each background).
class AudioSource final : public Component {
 public:
  void Describe(FieldReader& f) override;

  /// Stops what this source plays and starts its clip after the delay (0: at once).
  void PlayDelayed(double seconds);
  void Play() { PlayDelayed(0); }
  /// One more play of the clip at once, not looped, without stopping anything.
  void PlayOneShot();
  /// Stops everything this source plays, delayed starts too.
  void Stop();
  /// From a request, through its delay, to the clip's end (never, looped) or a stop.
  bool IsPlaying() const;
  /// Goes over to the clip of that name (its own or a variant's): what it plays fades out over
  /// `seconds` while the clip fades in, from its start; a start still waiting out its delay
  /// takes the clip instead. False, and nothing changed, for a name that is neither.
  bool CrossFadeTo(std::string_view name, double seconds);

  const AudioClip* Clip() const { return clip.Get(); }
  const std::vector<AudioClipRef>& Variants() const { return variants; }
  bool Loop() const { return loop; }
  bool Streamed() const { return stream; }
  const std::string& Group() const { return group; }

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  AudioSystem::VoiceDef voiceDef(bool looped, double delay) const;

  AudioClipRef clip;
  std::vector<AudioClipRef> variants;
  bool loop = false;
  bool stream = false;
  float volume = 1;  // linear, 0 (silence) to 1 (full)
  Handle<AudioMixer> output;
  std::string group;
  uint64_t owner = 0;
  bool playable = false;
  std::shared_ptr<const AudioGroupState> groupState;
};

}  // namespace miro
