/*
 * Plays sounds by key and carries the two volumes and the mute between the player's settings
 * store, the manager's own copy and the mixer. At the start the saved values are loaded, pushed to
 * the mixer and then watched, so a later change in the store goes through the same setters. Those
 * setters do not write to the store; SaveSettingFile does. The calls that act on one key report a
 * sound event first, then look up the source at the key's index.
 */
#include "system/SoundManager.h"

#include <fmt/format.h>

#include <cmath>
#include <stdexcept>

#include "frame/GameEvents.h"
#include "platform/core/Log.h"
#include "platform/store/SettingsStore.h"
#include "system/GameSettings.h"

// ---- SoundSetting ----

SoundSetting::SoundSetting() {
  // Both entries must exist from the start, because the volume getters use at(), which throws for
  // a missing name.
  data.emplace(std::string(SE), 0.0);
  data.emplace(std::string(BGM), 0.0);
}

void SoundSetting::LoadSettingFile() {
  // Full volume and sound on unless something else was saved, also when nothing can be read.
  SetSEVolume(GameSettings::SEVolume.Default());
  SetBGMVolume(GameSettings::BGMVolume.Default());
  mute = GameSettings::SoundMute.Default();
  try {
    const miro::SettingsStore& store = miro::SettingsStore::Player();
    // Values are taken over one by one: if a read throws, those already read stay and the rest
    // keep the defaults set above.
    SetSEVolume(GameSettings::SEVolume.Get(store));
    SetBGMVolume(GameSettings::BGMVolume.Get(store));
    mute = GameSettings::SoundMute.Get(store);
  } catch (const std::exception& e) {
    miro::Log::Warning(std::string("the saved sound settings cannot be read: ") + e.what());
  }
}

void SoundSetting::SaveSettingFile() const {
  try {
    miro::SettingsStore& store = miro::SettingsStore::Player();
    GameSettings::SEVolume.Set(SEVolume(), store);
    GameSettings::BGMVolume.Set(BGMVolume(), store);
    GameSettings::SoundMute.Set(mute, store);
    store.Save();
  } catch (const std::exception& e) {
    miro::Log::Warning(std::string("the sound settings are not kept: ") + e.what());
  }
}

// ---- SoundManager ----

void SoundManager::Describe(miro::FieldReader& f) {
  f.Field("_mixer", _mixer);
  f.Field("_audioNames", _audioNames);
  f.Field("_audioDatas", _audioDatas);
}

void SoundManager::OnStart() {
  constexpr size_t keys = std::size(miro::EnumNames<AudioKey>::values);
  // A mismatch is reported but the start goes on. With 18 sources for the 19 sounds,
  // SE_Craft_Ending (18) would throw later, in source().
  if (_audioNames.size() != keys || _audioDatas.size() != keys) {
    miro::Log::Error(
        fmt::format("SoundManager: {} names and {} sources for the {} sounds of the game",
                    _audioNames.size(), _audioDatas.size(), keys));
  }
  // The saved volumes, full for any never saved, in place of a fixed full volume.
  _soundSetting.LoadSettingFile();
  // Loading fills only the manager's copy; these calls bring it to the mixer. The mute is already
  // loaded, so applyVolume respects it without a call to SetMute.
  SetSEVolum(_soundSetting.SEVolume());
  SetBGMVolum(_soundSetting.BGMVolume());
  // What a settings panel (or anything else) sets is heard at once.
  miro::SettingsStore& store = miro::SettingsStore::Player();
  // Emptied first, so a repeated start still leaves one watch for each of the three settings.
  settingWatches.clear();
  settingWatches.push_back(store.OnChange(std::string(GameSettings::SEVolume.Key()),
                                          [this] { SetSEVolum(GameSettings::SEVolume.Get()); }));
  settingWatches.push_back(store.OnChange(std::string(GameSettings::BGMVolume.Key()),
                                          [this] { SetBGMVolum(GameSettings::BGMVolume.Get()); }));
  settingWatches.push_back(store.OnChange(std::string(GameSettings::SoundMute.Key()),
                                          [this] { SetMute(GameSettings::SoundMute.Get()); }));
  miro::Runtime::Current()->DontDestroyOnLoad(GetObject());
}

// 1 gives 0 dB, 0.5 about -6 dB, 0 minus infinity, and a negative volume NaN.
float SoundManager::DecibelConversion(float volume) {
  return 20.0f * std::log10(volume);
}

float SoundManager::GetDecibelConversion(float value) {
  const float db = DecibelConversion(value);
  // Must come before the clamp: comparisons with NaN are false, so std::clamp would hand it back.
  // Zero needs no such case, as minus infinity clamps to -80; a volume of 2, about +6 dB, clamps
  // to 0.
  if (std::isnan(db)) return MIN_DECIBEL;  // below zero: no volume at all
  return std::clamp(db, MIN_DECIBEL, MAX_DECIBEL);
}

// While muted the mixer gets MIN_DECIBEL whatever the value. The callers keep the linear volume
// themselves, so it survives a mute or an unset mixer.
void SoundManager::applyVolume(std::string_view parameter, float value) {
  miro::AudioMixer* mixer = _mixer.Get();
  if (!mixer) {
    miro::Log::Error("SoundManager: the mixer is not set");
    return;
  }
  mixer->SetFloat(parameter, _soundSetting.Mute() ? MIN_DECIBEL : GetDecibelConversion(value));
}

void SoundManager::SetSEVolum(float value) {
  applyVolume("SEVolume", value);
  _soundSetting.SetSEVolume(value);
}

void SoundManager::SetBGMVolum(float value) {
  applyVolume("BGMVolume", value);
  _soundSetting.SetBGMVolume(value);
}

void SoundManager::SetMute(bool value) {
  // Stored first because applyVolume reads it; the other way round the mixer would get the levels
  // of the previous state. Both channels are then sent again from their kept volumes.
  _soundSetting.SetMute(value);
  applyVolume("SEVolume", _soundSetting.SEVolume());
  applyVolume("BGMVolume", _soundSetting.BGMVolume());
}

// Two failures differ here: an index past the list throws, while an entry whose source no longer
// exists is logged and returned as null, which the callers must test.
miro::AudioSource* SoundManager::source(AudioKey key) const {
  const auto index = static_cast<size_t>(key);
  miro::AudioSource* s = _audioDatas.at(index).Get();
  if (!s)
    miro::Log::Error(fmt::format("SoundManager: the source of {} is gone", miro::EnumName(key)));
  return s;
}

void SoundManager::Play(AudioKey key) {
  // Emitted before the lookup, so the request is reported even when the source turns out to be
  // gone.
  GameEvents::EmitSound("play", miro::EnumName(key));
  if (miro::AudioSource* s = source(key)) s->PlayDelayed(PlayDelay);
}

void SoundManager::PlayOneShot(AudioKey key) {
  GameEvents::EmitSound("oneshot", miro::EnumName(key));
  if (miro::AudioSource* s = source(key)) s->PlayOneShot();
}

void SoundManager::CrossFade(AudioKey key, const std::string& clip, float seconds) {
  GameEvents::EmitSound("crossfade", miro::EnumName(key), clip);
  if (miro::AudioSource* s = source(key)) s->CrossFadeTo(clip, seconds);
}

void SoundManager::Stop(AudioKey key) {
  GameEvents::EmitSound("stop", miro::EnumName(key));
  if (miro::AudioSource* s = source(key)) s->Stop();
}

void SoundManager::AllStop() {
  // Goes by position and not through source(), so a gone source is passed over without an error.
  // Its stop event is still sent. A source beyond the named sounds, such as index 19, is stopped
  // without an event because no key names it.
  for (size_t i = 0; i < _audioDatas.size(); ++i) {
    if (miro::AudioSource* s = _audioDatas[i].Get()) s->Stop();
    if (i < std::size(miro::EnumNames<AudioKey>::values)) {
      GameEvents::EmitSound("stop", miro::EnumName(static_cast<AudioKey>(i)));
    }
  }
}

bool SoundManager::IsPlaying(AudioKey key) const {
  const miro::AudioSource* s = source(key);
  // A gone source counts as not playing, though source() logs an error at each such query.
  return s && s->IsPlaying();
}

AudioKey SoundManager::ConvertAudioKey(const std::string& key) const {
  // The position of the name becomes the key, so _audioNames must follow the order of AudioKey:
  // "BGM_Title" has to stand at index 7. If a name occurs twice, the first one wins.
  for (size_t i = 0; i < _audioNames.size(); ++i) {
    if (_audioNames[i] == key) return static_cast<AudioKey>(i);
  }
  throw std::invalid_argument(key + "のAudioKeyへの変換に失敗しました");
}
