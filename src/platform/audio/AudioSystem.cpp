/*
 * Keeps a list of voices against one running clock and tells the device what to start, what to
 * stop and how loud each voice is. Start queues a voice and hands it to the device at once when it
 * has no delay; the others wait until Advance has moved the clock to their time. Advance first
 * removes voices that faded out or ran their length, then starts the due ones, then sends the
 * gains that changed. Starts, fades and ends are judged by that clock, not by what the device
 * reports.
 */
#include "platform/audio/AudioSystem.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace miro {

namespace {
// Frame times add up in binary fractions: six frames of 1/60 s must reach a 0.1 s delay.
constexpr double kClockSlack = 1e-6;
}  // namespace

AudioSystem::AudioSystem(std::filesystem::path soundFolder, AudioDevice* device)
    : soundFolder(std::move(soundFolder)) {
  if (!device) ownDevice = std::make_unique<SilentAudioDevice>();
  this->device = device ? device : ownDevice.get();
}

AudioSystem::~AudioSystem() {
  for (const Voice& v : voices) {
    if (v.started) device->Stop(v.id);
  }
}

std::shared_ptr<const AudioClip> AudioSystem::Clip(const std::string& name) {
  if (auto it = clips.find(name); it != clips.end()) return it->second;
  auto clip = std::make_shared<const AudioClip>(ReadAudioClip(soundFolder / (name + ".ogg"), name));
  clips.emplace(name, clip);
  return clip;
}

bool AudioSystem::Prepare(const AudioClip& clip, bool streamed) {
  const auto key = std::make_pair(clip.file.string(), streamed);
  // A refusal is remembered as well, so a clip the device could not take is not tried again at
  // each call.
  if (auto it = prepared.find(key); it != prepared.end()) return it->second;
  const bool ok = device->Prepare(clip, streamed);
  prepared.emplace(key, ok);
  return ok;
}

double AudioSystem::Voice::EndAt() const {
  if (def.loop) return std::numeric_limits<double>::infinity();
  return startAt + def.clip->length;
}

float AudioSystem::DecibelToGain(float decibel) {
  // The negated test also sends NaN to 0. Above the limit, 0 dB gives 1 and -20 dB gives 0.1.
  if (!(decibel > kSilentDecibel)) return 0;
  return std::pow(10.0f, decibel / 20.0f);
}

float AudioSystem::Fade::At(double clock) const {
  // A fade without length is already at its target, which also keeps the division below from zero
  // seconds. From 1 to 0 over 2 s, begun at 10, the factor at 10.5 is 0.75.
  if (seconds <= 0 || clock >= start + seconds) return to;
  const auto along = static_cast<float>(std::max(0.0, clock - start) / seconds);
  return from + (to - from) * along;
}

float AudioSystem::gainOf(const Voice& voice) const {
  if (!focused) return 0;
  const float group = voice.def.group ? DecibelToGain(voice.def.group->volume) : 1.0f;
  return std::clamp(voice.def.volume, 0.0f, 1.0f) * group * voice.fade.At(clock);
}

AudioSystem::VoiceId AudioSystem::Start(VoiceDef def) {
  Voice v;
  v.id = ++lastVoice;
  v.def = std::move(def);
  v.startAt = clock + std::max(0.0, v.def.delay);
  voices.push_back(std::move(v));
  // startNow can erase earlier voices, but the order of the rest is kept, so the new voice is
  // still the last one below.
  if (voices.back().def.delay <= 0) startNow(voices.back());
  return voices.back().id;
}

void AudioSystem::startNow(Voice& voice) {
  // The reference may move below: keep to the id.
  const VoiceId id = voice.id;
  if (voice.def.streamed) {
    // The newest stream takes over and the one before ends, unless it is fading out under it.
    std::erase_if(voices, [&](const Voice& other) {
      if (other.id == id || !other.started || !other.def.streamed || other.fade.endsVoice)
        return false;
      device->Stop(other.id);
      return true;
    });
  }
  Voice* v = nullptr;
  for (Voice& candidate : voices) {
    if (candidate.id == id) v = &candidate;
  }
  v->started = true;
  // The end counts from the real start: a voice due between two frames still gets its whole
  // length.
  v->startAt = clock;
  if (v->def.fadeIn > 0) v->fade = {0, 1, clock, v->def.fadeIn, false};
  v->gain = gainOf(*v);
  device->Start(v->id, *v->def.clip, v->def.streamed, v->def.loop, v->gain);
}

void AudioSystem::StopOwner(uint64_t owner) {
  std::erase_if(voices, [&](const Voice& v) {
    if (v.def.owner != owner) return false;
    if (v.started) device->Stop(v.id);
    return true;
  });
}

void AudioSystem::FadeOwner(uint64_t owner, double seconds) {
  std::erase_if(voices, [&](Voice& v) {
    if (v.def.owner != owner) return false;
    if (!v.started) return true;
    if (seconds <= 0) {
      device->Stop(v.id);
      return true;
    }
    // The fade out begins at the present level, so a voice halfway through its fade in goes down
    // from 0.5 without a jump. One already ending keeps its first fade; asking again does not
    // prolong it.
    if (!v.fade.endsVoice) v.fade = {v.fade.At(clock), 0, clock, seconds, true};
    return false;
  });
  RefreshGains();
}

bool AudioSystem::ReplaceWaiting(uint64_t owner, std::shared_ptr<const AudioClip> clip) {
  bool replaced = false;
  for (Voice& v : voices) {
    if (v.def.owner != owner || v.started) continue;
    v.def.clip = clip;
    replaced = true;
  }
  return replaced;
}

bool AudioSystem::IsPlaying(uint64_t owner) const {
  return std::any_of(voices.begin(), voices.end(),
                     [&](const Voice& v) { return v.def.owner == owner; });
}

void AudioSystem::Advance(double realSeconds) {
  if (std::isfinite(realSeconds) && realSeconds > 0) clock += realSeconds;
  std::erase_if(voices, [&](const Voice& v) {
    if (!v.started) return false;
    if (v.fade.endsVoice && v.fade.Over(clock)) {
      device->Stop(v.id);  // faded out
      return true;
    }
    if (clock + kClockSlack < v.EndAt()) return false;
    device->Release(v.id);
    return true;
  });
  // Starting one voice can end another (a stream taken over), so look them up by id.
  std::vector<VoiceId>& due = dueNow;
  due.clear();
  for (const Voice& v : voices) {
    if (!v.started && clock + kClockSlack >= v.startAt) due.push_back(v.id);
  }
  for (VoiceId id : due) {
    for (Voice& v : voices) {
      if (v.id == id && !v.started) {
        // startNow may erase from the list being walked, so the loop must be left right after it.
        startNow(v);
        break;
      }
    }
  }
  RefreshGains();
}

void AudioSystem::SetFocused(bool value) {
  if (focused == value) return;
  focused = value;
  RefreshGains();
}

void AudioSystem::RefreshGains() {
  for (Voice& v : voices) {
    if (!v.started) continue;
    const float g = gainOf(v);
    if (g == v.gain) continue;
    v.gain = g;
    device->SetGain(v.id, g);
  }
}

}  // namespace miro
