#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frame/SingletonComponent.h"
#include "platform/audio/AudioComponents.h"
#include "platform/core/Fields.h"
#include "platform/store/SettingsStore.h"

/// The game's sounds. A key's value is the index of its source in the sound manager's source
/// list and of its name in the name list.
enum class AudioKey : int32_t {
  SE_Craft_Ready = 0,
  SE_Craft_End = 1,
  SE_Craft_Start = 2,
  SE_Defeat_Enemy = 3,
  SE_Get_Normal = 4,
  SE_Get_Rare = 5,
  SE_Transition = 6,
  BGM_Title = 7,
  BGM_InGame = 8,
  BGM_Resut = 9,
  SE_Damage = 10,
  SE_Fall = 11,
  SE_Jump = 12,
  SE_Double_Jump = 13,
  SE_Land = 14,
  SE_Killer_Warning = 15,
  SE_Get_Block = 16,
  SE_Spring = 17,
  SE_Craft_Ending = 18
};

template <>
struct miro::EnumNames<AudioKey> {
  static constexpr std::pair<std::string_view, AudioKey> values[] = {
      {"SE_Craft_Ready", AudioKey::SE_Craft_Ready},
      {"SE_Craft_End", AudioKey::SE_Craft_End},
      {"SE_Craft_Start", AudioKey::SE_Craft_Start},
      {"SE_Defeat_Enemy", AudioKey::SE_Defeat_Enemy},
      {"SE_Get_Normal", AudioKey::SE_Get_Normal},
      {"SE_Get_Rare", AudioKey::SE_Get_Rare},
      {"SE_Transition", AudioKey::SE_Transition},
      {"BGM_Title", AudioKey::BGM_Title},
      {"BGM_InGame", AudioKey::BGM_InGame},
      {"BGM_Resut", AudioKey::BGM_Resut},
      {"SE_Damage", AudioKey::SE_Damage},
      {"SE_Fall", AudioKey::SE_Fall},
      {"SE_Jump", AudioKey::SE_Jump},
      {"SE_Double_Jump", AudioKey::SE_Double_Jump},
      {"SE_Land", AudioKey::SE_Land},
      {"SE_Killer_Warning", AudioKey::SE_Killer_Warning},
      {"SE_Get_Block", AudioKey::SE_Get_Block},
      {"SE_Spring", AudioKey::SE_Spring},
      {"SE_Craft_Ending", AudioKey::SE_Craft_Ending}};
};

/// The two linear volumes (0 silent, 1 full) by channel name, and the player's mute. They are
/// kept in the player's settings store as GameSettings::SEVolume, BGMVolume and SoundMute.
class SoundSetting final {
 public:
  static constexpr std::string_view SE = "SE";
  static constexpr std::string_view BGM = "BGM";

  SoundSetting();

  float SEVolume() const { return static_cast<float>(data.at(std::string(SE))); }
  void SetSEVolume(float value) { data[std::string(SE)] = value; }
  float BGMVolume() const { return static_cast<float>(data.at(std::string(BGM))); }
  void SetBGMVolume(float value) { data[std::string(BGM)] = value; }
  bool Mute() const { return mute; }
  void SetMute(bool value) { mute = value; }

  /// Reads the saved volumes: full volume and sound on for whatever was never saved; a saved
  /// value outside 0..1 is brought inside.
  void LoadSettingFile();
  /// Writes the volumes and the mute to the settings store and saves it.
  void SaveSettingFile() const;

  std::map<std::string, double> data;

 private:
  bool mute = false;
};

/// Plays every sound of the game by key: one authored source per sound, effects through the
/// mixer's "SEVolume" group and music through "BGMVolume", volumes set in decibels from linear
/// values. Lives for the whole process.
class SoundManager final : public MIROLib::SingletonComponent<SoundManager> {
 public:
  static constexpr float MAX_DECIBEL = 0.0f;
  static constexpr float MIN_DECIBEL = -80.0f;
  /// Music starts this long after it is asked for.
  static constexpr double PlayDelay = 0.1;

  void Describe(miro::FieldReader& f) override;

  float SEVolum() const { return _soundSetting.SEVolume(); }
  void SetSEVolum(float value);
  float BGMVolum() const { return _soundSetting.BGMVolume(); }
  void SetBGMVolum(float value);
  /// The player's mute: both channels silent while it is on, the volumes kept.
  bool Mute() const { return _soundSetting.Mute(); }
  void SetMute(bool value);

  /// The source starts its clip after PlayDelay (a playing source starts over). For music.
  void Play(AudioKey key);
  /// The clip once more, on top of what the source plays: repeated effects overlap.
  void PlayOneShot(AudioKey key);
  void Stop(AudioKey key);
  /// The source goes over to its clip of that name (one of its variants, or its own), fading
  /// what it plays out and the clip in over `seconds`: a run's piece when the background changes.
  void CrossFade(AudioKey key, const std::string& clip, float seconds);
  /// Stops every source, in list order.
  void AllStop();
  bool IsPlaying(AudioKey key) const;
  void Play(const std::string& key) { Play(ConvertAudioKey(key)); }
  void PlayOneShot(const std::string& key) { PlayOneShot(ConvertAudioKey(key)); }
  void Stop(const std::string& key) { Stop(ConvertAudioKey(key)); }

  /// The key whose name is exactly this (case counts). Throws std::invalid_argument with
  /// "<key>のAudioKeyへの変換に失敗しました" when there is none.
  AudioKey ConvertAudioKey(const std::string& key) const;

  /// 20 log10(volume), in single precision.
  static float DecibelConversion(float volume);
  /// DecibelConversion clamped to [MIN_DECIBEL, MAX_DECIBEL].
  static float GetDecibelConversion(float value);

  void LoadSettingFile() { _soundSetting.LoadSettingFile(); }
  /// Keeps the volumes and the mute for the next start.
  void SaveSettingFile() const { _soundSetting.SaveSettingFile(); }

 protected:
  void Initialize() override {}
  void OnStart() override;

 private:
  /// The source of a key; throws std::out_of_range when the list has no such entry.
  miro::AudioSource* source(AudioKey key) const;
  void applyVolume(std::string_view parameter, float value);

  miro::Handle<miro::AudioMixer> _mixer;
  std::vector<std::string> _audioNames;
  std::vector<miro::Handle<miro::AudioSource>> _audioDatas;
  SoundSetting _soundSetting;
  std::vector<miro::SettingsStore::Watch> settingWatches;
};
