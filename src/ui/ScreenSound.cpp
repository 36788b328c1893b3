#include "ui/ScreenSound.h"

#include <string>

#include "platform/core/Log.h"

// Until the sound manager is in the game, the calls are logged.
namespace ScreenSound {

void Play(std::string_view key) { miro::Log::Info("sound: Play " + std::string(key)); }
void PlayOneShot(std::string_view key) { miro::Log::Info("sound: PlayOneShot " + std::string(key)); }
void Stop(std::string_view key) { miro::Log::Info("sound: Stop " + std::string(key)); }
bool IsPlaying(std::string_view) { return false; }

}  // namespace ScreenSound
