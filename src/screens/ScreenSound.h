#pragma once

#include <string_view>

/// The screens' sound calls, by the sound manager's key names ("BGM_Title", "SE_Transition").
namespace ScreenSound {

void Play(std::string_view key);
void PlayOneShot(std::string_view key);
void Stop(std::string_view key);
bool IsPlaying(std::string_view key);

}  // namespace ScreenSound
