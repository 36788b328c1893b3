/*
 * Runs voices on a clock of real time, including those whose sound file has not come yet. For such
 * a file Clip gives out an empty clip marked as arriving, and voices start on it and keep their
 * time before the device is asked to play them. Advance calls takeArrivals, which fills that clip
 * in place, gets it ready on the device and starts its voices there; then it ends finished voices,
 * starts the due ones and sends changed gains. The clip is shared by the name table, the arrivals
 * list and the voices, so one reading reaches them all.
 */
#include "platform/audio/detail/AudioSystem.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/ContentError.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"

namespace miro {

namespace {
// Frame times add up in binary fractions: six frames of 1/60 s must reach a 0.1 s delay.
constexpr double kClockSlack = 1e-6;
}  // namespace

AudioSystem* AudioSystem::Current() {
  const World* world = World::Current();
  return world ? world->Find<AudioSystem>() : nullptr;
}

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
  const std::filesystem::path file = soundFolder / (name + ".ogg");
  if (stillArriving && stillArriving(file)) {
    auto clip =
        std::make_shared<AudioClip>(AudioClip{.file = file, .name = name, .arriving = true});
    arriving.push_back(clip);
    clips.emplace(name, clip);
    return clip;
  }
  // When reading throws, nothing is kept under the name, so the next call reads the file again.
  auto clip = std::make_shared<const AudioClip>(ReadAudioClip(file, name));
  clips.emplace(name, clip);
  return clip;
}

void AudioSystem::SetArrivalCheck(std::function<bool(const std::filesystem::path&)> check) {
  stillArriving = std::move(check);
}

bool AudioSystem::Prepare(const AudioClip& clip, bool streamed) {
  const auto key = std::make_pair(clip.file.string(), streamed);
  if (auto it = prepared.find(key); it != prepared.end()) return it->second;
  // A clip on its way is got ready when it comes (takeArrivals).
  const bool ok = clip.arriving || device->Prepare(clip, streamed);
  // For an arriving clip this is a provisional true; takeArrivals puts the device's answer in its
  // place.
  prepared.emplace(key, ok);
  return ok;
}

// Called from Advance once the clock has moved. A clip leaves the list when its file has come,
// whether or not it could be read, so a broken file is reported once.
void AudioSystem::takeArrivals() {
  std::erase_if(arriving, [&](const std::shared_ptr<AudioClip>& clip) {
    if (stillArriving(clip->file)) return false;
    try {
      *clip = ReadAudioClip(clip->file, clip->name);
    } catch (const ContentError& e) {
      Log::Error(e.what());
      clip->arriving = false;  // its voices end, or loop on silently
      return true;
    }
    // One file can stand here twice, for streamed and for whole playing; each entry gets its own
    // answer.
    for (auto& [key, ok] : prepared) {
      if (key.first == clip->file.string()) ok = device->Prepare(*clip, key.second);
    }
    // What started while it was on its way plays from its beginning now; what has already come
    // to its end is released by Advance.
    for (const Voice& v : voices) {
      // Voices still in their delay are left out, since startNow hands them over later. A 3 s clip
      // whose voice started at 10 is started on the device if it comes at 12; at 14 the voice is
      // past its end.
      if (v.started && v.def.clip == clip && clock + kClockSlack < v.EndAt()) {
        device->Start(v.id, *clip, v.def.streamed, v.def.loop, v.gain);
      }
    }
    return true;
  });
}

double AudioSystem::Voice::EndAt() const {
  // While the length is unknown there is no end to compare with; once the clip is read, the end is
  // counted from the voice's start, not from the arrival.
  if (def.loop || def.clip->arriving) return std::numeric_limits<double>::infinity();
  return startAt + def.clip->length;
}

float AudioSystem::DecibelToGain(float decibel) {
  if (!(decibel > kSilentDecibel)) return 0;
  return std::pow(10.0f, decibel / 20.0f);
}

float AudioSystem::Fade::At(double clock) const {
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
  v->startAt = clock;
  if (v->def.fadeIn > 0) v->fade = {0, 1, clock, v->def.fadeIn, false};
  // The gain is stored even when the device is not called below, since takeArrivals starts the
  // voice with it.
  v->gain = gainOf(*v);
  if (!v->def.clip->arriving) {
    device->Start(v->id, *v->def.clip, v->def.streamed, v->def.loop, v->gain);
  }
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
  // Before the pass below, so that a clip that has just come is judged by its true length instead
  // of as endless.
  if (!arriving.empty()) takeArrivals();
  std::erase_if(voices, [&](const Voice& v) {
    if (!v.started) return false;
    if (v.fade.endsVoice && v.fade.Over(clock)) {
      device->Stop(v.id);  // faded out
      return true;
    }
    if (clock + kClockSlack < v.EndAt()) return false;
    // Run out by the clock, so Release and not Stop: MixerAudioDevice then leaves an effect's
    // channel to finish by itself.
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
    // Voices whose gain did not move cost no call to the device.
    if (g == v.gain) continue;
    v.gain = g;
    device->SetGain(v.id, g);
  }
}

}  // namespace miro
