#include "screens/ScreenSound.h"

#include <string>

#include "system/SoundManager.h"

// The screens' sounds go through the sound manager, which lives for the whole process.
namespace ScreenSound {

void Play(std::string_view key) {
  if (SoundManager* s = SoundManager::GetInstance()) s->Play(std::string(key));
}
void PlayOneShot(std::string_view key) {
  if (SoundManager* s = SoundManager::GetInstance()) s->PlayOneShot(std::string(key));
}
void Stop(std::string_view key) {
  if (SoundManager* s = SoundManager::GetInstance()) s->Stop(std::string(key));
}
bool IsPlaying(std::string_view key) {
  SoundManager* s = SoundManager::GetInstance();
  return s && s->IsPlaying(s->ConvertAudioKey(std::string(key)));
}

}  // namespace ScreenSound
