/*
 * Turns authored mixers and sources into requests to the AudioSystem, which does the actual timing
 * and playing. The mixer builds one shared state per group; sources hold that state and pass it
 * with each voice, so a gain set later reaches voices already started. Each source gets an owner
 * id when created and tags its voices with it, which is how stopping, fading and asking whether it
 * plays find them. A source whose setup ended early stays unplayable, and its playback calls then
 * do nothing.
 */
#include "platform/audio/AudioComponents.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "platform/audio/detail/AudioSystem.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"

namespace miro {

// ---- mixer ----

void AudioMixerGroup::Describe(FieldReader& f) {
  f.Field("name", name);
  f.Field("volumeParameter", volumeParameter);
  f.Field("volume", volume, AudioMixer::kMinDecibel, AudioMixer::kMaxDecibel);
}

void AudioMixer::Describe(FieldReader& f) {
  f.Field("groups", groups);
}

// Builds the live states from the authored groups. Later gain changes go to the states and leave
// the authored values alone.
void AudioMixer::OnCreate() {
  states.clear();
  for (const AudioMixerGroup& g : groups) {
    auto state = std::make_shared<AudioGroupState>();
    state->name = g.name;
    state->volumeParameter = g.volumeParameter;
    state->volume = g.volume;
    states.push_back(std::move(state));
  }
}

bool AudioMixer::SetFloat(std::string_view parameter, float decibel) {
  // Checked before the clamp, because std::clamp lets NaN through and would turn an infinity into
  // a limit.
  if (!std::isfinite(decibel)) {
    Log::Warning(fmt::format("mixer parameter \"{}\": {} is not a gain", parameter, decibel));
    return false;
  }
  for (const auto& s : states) {
    // Groups without a parameter name are skipped, so an empty name matches none of them. If two
    // groups share a name, the first is set, and GetFloat reads that same one.
    if (s->volumeParameter.empty() || s->volumeParameter != parameter) continue;
    s->volume = std::clamp(decibel, kMinDecibel, kMaxDecibel);
    // The new gain is stored even when no audio system is there to apply it.
    if (AudioSystem* audio = AudioSystem::Current()) audio->RefreshGains();
    return true;
  }
  Log::Warning(fmt::format("the mixer has no parameter \"{}\"", parameter));
  return false;
}

bool AudioMixer::GetFloat(std::string_view parameter, float& decibel) const {
  for (const auto& s : states) {
    if (!s->volumeParameter.empty() && s->volumeParameter == parameter) {
      decibel = s->volume;
      return true;
    }
  }
  return false;
}

std::vector<std::pair<std::string, float>> AudioMixer::ExposedParameters() const {
  std::vector<std::pair<std::string, float>> out;
  for (const auto& s : states) {
    if (!s->volumeParameter.empty()) out.emplace_back(s->volumeParameter, s->volume);
  }
  return out;
}

std::shared_ptr<const AudioGroupState> AudioMixer::Group(std::string_view name) const {
  for (const auto& s : states) {
    if (s->name == name) return s;
  }
  return nullptr;
}

// ---- source ----

void AudioSource::Describe(FieldReader& f) {
  f.Field("clip", clip);
  f.Field("variants", variants);
  f.Field("loop", loop);
  f.Field("stream", stream);
  f.Field("volume", volume, 0, 1);
  f.Field("output", output);
  f.Field("group", group);
}

void AudioSource::OnCreate() {
  AudioSystem& audio = *AudioSystem::Current();
  owner = audio.NewOwner();
  // Stays false through the early returns below. The playback methods test it first, which is also
  // why CrossFadeTo can use the clip without checking it.
  playable = false;
  const AudioClip* c = clip.Get();
  if (!c) {
    Log::Warning(
        fmt::format("audio source \"{}\" has no clip: it plays nothing", GetObject().Name()));
    return;
  }
  if (!stream && c->length > kMaxHeldClipSeconds) {
    Log::Error(
        fmt::format("{}: {:.1f} s is too long to hold whole (at most {} s): its source \"{}\" must "
                    "\"stream\"",
                    c->file.string(), c->length, kMaxHeldClipSeconds, GetObject().Name()));
    return;
  }
  // The lookup searches the states made in the mixer's OnCreate, so that must have run before;
  // otherwise the group is not found and the source plays at full gain.
  if (const AudioMixer* mixer = output.Get()) {
    groupState = mixer->Group(group);
    if (!groupState) {
      Log::Warning(
          fmt::format("audio source \"{}\": the mixer has no group \"{}\"; it plays at full gain",
                      GetObject().Name(), group));
    }
  }
  // A device that cannot play the clip still keeps its time: the game goes on silently.
  audio.Prepare(*c, stream);
  // Variants are prepared the same way as the main clip, since CrossFadeTo may start any of them
  // later.
  for (const AudioClipRef& v : variants) {
    if (v) audio.Prepare(*v.Get(), stream);
  }
  playable = true;
}

void AudioSource::OnDestroy() {
  // The owner is 0 until OnCreate has run, and then there is nothing to stop.
  if (AudioSystem* audio = AudioSystem::Current(); audio && owner) audio->StopOwner(owner);
}

AudioSystem::VoiceDef AudioSource::voiceDef(bool looped, double delay) const {
  AudioSystem::VoiceDef def;
  def.clip = clip.Shared();
  def.group = groupState;
  def.volume = volume;
  def.streamed = stream;
  def.loop = looped;
  def.delay = delay;
  def.owner = owner;
  return def;
}

void AudioSource::PlayDelayed(double seconds) {
  if (!playable) return;
  AudioSystem& audio = *AudioSystem::Current();
  // Must come before Start: the new voice has the same owner and would be stopped with the old
  // ones. A negative or non-finite delay counts as 0.
  audio.StopOwner(owner);
  audio.Start(voiceDef(loop, std::isfinite(seconds) ? std::max(0.0, seconds) : 0.0));
}

void AudioSource::PlayOneShot() {
  if (!playable) return;
  // Ignores the source's loop setting, but the voice still carries the owner, so Stop ends it too.
  AudioSystem::Current()->Start(voiceDef(false, 0));
}

void AudioSource::Stop() {
  if (playable) AudioSystem::Current()->StopOwner(owner);
}

bool AudioSource::CrossFadeTo(std::string_view name, double seconds) {
  if (!playable) return false;
  std::shared_ptr<const AudioClip> next;
  // The source's own clip is preferred, then the first variant of that name.
  if (clip->name == name) next = clip.Shared();
  for (const AudioClipRef& v : variants) {
    if (!next && v && v->name == name) next = v.Shared();
  }
  if (!next) {
    Log::Warning(fmt::format("audio source \"{}\" has no clip \"{}\" to cross-fade to",
                             GetObject().Name(), name));
    return false;
  }
  AudioSystem& audio = *AudioSystem::Current();
  // A start still waiting has taken the new clip and keeps its delay, so there is nothing to fade.
  if (audio.ReplaceWaiting(owner, next)) return true;
  const double fade = std::isfinite(seconds) ? std::max(0.0, seconds) : 0.0;
  // The fade-out comes before the new voice starts, because it goes by owner and would otherwise
  // catch that voice as well. Both fades last equally long; a negative or non-finite time becomes
  // 0.
  audio.FadeOwner(owner, fade);
  AudioSystem::VoiceDef def = voiceDef(loop, 0);
  def.clip = std::move(next);
  def.fadeIn = fade;
  audio.Start(def);
  return true;
}

bool AudioSource::IsPlaying() const {
  return playable && AudioSystem::Current()->IsPlaying(owner);
}

}  // namespace miro
