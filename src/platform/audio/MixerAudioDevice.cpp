#include "platform/audio/MixerAudioDevice.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <fmt/format.h>

#include <array>
#include <atomic>
#include <cmath>

#include "platform/core/Log.h"

namespace miro {

namespace {

constexpr int kMaxChannels = 64;

// SDL_mixer reuses a channel as soon as it falls quiet, on its own thread. Each channel's (and
// the stream's) finish count tells whether what it plays is still the voice that started there.
std::array<std::atomic<unsigned>, kMaxChannels> channelFinished{};
std::atomic<unsigned> streamFinished{0};

void OnChannelFinished(int channel) {
  if (channel >= 0 && channel < kMaxChannels) channelFinished[channel].fetch_add(1);
}
void OnStreamFinished() {
  streamFinished.fetch_add(1);
}

int MixVolume(float gain) {
  return static_cast<int>(std::lround(std::clamp(gain, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

}  // namespace

std::unique_ptr<MixerAudioDevice> MixerAudioDevice::Open(std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return nullptr;
  }
  Mix_Init(MIX_INIT_OGG);
  if (Mix_OpenAudioDevice(kRate, AUDIO_S16SYS, 2, kBufferSamples, nullptr, 0) != 0) {
    error = Mix_GetError();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  Mix_AllocateChannels(16);
  Mix_ChannelFinished(OnChannelFinished);
  Mix_HookMusicFinished(OnStreamFinished);
  std::unique_ptr<MixerAudioDevice> device(new MixerAudioDevice());
  const char* driver = SDL_GetCurrentAudioDriver();
  device->name = std::string("SDL_mixer on ") + (driver ? driver : "?");
  return device;
}

MixerAudioDevice::~MixerAudioDevice() {
  Mix_HaltChannel(-1);
  Mix_HaltMusic();
  Mix_ChannelFinished(nullptr);
  Mix_HookMusicFinished(nullptr);
  for (auto& [file, chunk] : chunks) Mix_FreeChunk(chunk);
  for (auto& [file, music] : streams) Mix_FreeMusic(music);
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool MixerAudioDevice::Prepare(const AudioClip& clip, bool streamed) {
  const std::string file = clip.file.string();
  if (streamed) {
    if (streams.contains(file)) return true;
    Mix_Music* music = Mix_LoadMUS(file.c_str());
    if (!music) {
      Log::Error(fmt::format("{}: cannot stream this sound: {}", file, Mix_GetError()));
      return false;
    }
    streams.emplace(file, music);
    return true;
  }
  if (chunks.contains(file)) return true;
  Mix_Chunk* chunk = Mix_LoadWAV(file.c_str());
  if (!chunk) {
    Log::Error(fmt::format("{}: cannot read this sound: {}", file, Mix_GetError()));
    return false;
  }
  chunks.emplace(file, chunk);
  return true;
}

void MixerAudioDevice::Start(VoiceId id, const AudioClip& clip, bool streamed, bool loop,
                             float gain) {
  const std::string file = clip.file.string();
  if (streamed) {
    auto it = streams.find(file);
    if (it == streams.end()) return;
    // Taking the stream over from another voice counts as that one's finish.
    Mix_HaltMusic();
    Mix_VolumeMusic(MixVolume(gain));
    if (Mix_PlayMusic(it->second, loop ? -1 : 0) != 0) {
      Log::Warning(fmt::format("{}: {}", file, Mix_GetError()));
      return;
    }
    playing.Set(id, {true, -1, streamFinished.load()});
    return;
  }
  auto it = chunks.find(file);
  if (it == chunks.end()) return;
  int channel = Mix_GroupAvailable(-1);
  if (channel < 0) {
    const int have = Mix_AllocateChannels(-1);
    if (have >= kMaxChannels) return;  // every channel busy: this one is not heard
    Mix_AllocateChannels(std::min(kMaxChannels, have * 2));
    channel = Mix_GroupAvailable(-1);
    if (channel < 0) return;
  }
  // The gain first: the channel must not sound one buffer at its last voice's gain.
  Mix_Volume(channel, MixVolume(gain));
  const unsigned serial = channelFinished[channel].load();
  if (Mix_PlayChannel(channel, it->second, loop ? -1 : 0) < 0) {
    Log::Warning(fmt::format("{}: {}", file, Mix_GetError()));
    return;
  }
  playing.Set(id, {false, channel, serial});
}

bool MixerAudioDevice::stillOurs(const Playing& p) const {
  if (p.music) return streamFinished.load() == p.serial;
  return channelFinished[p.channel].load() == p.serial;
}

void MixerAudioDevice::SetGain(VoiceId id, float gain) {
  const Playing* p = playing.Find(id);
  if (!p || !stillOurs(*p)) return;
  if (p->music) {
    Mix_VolumeMusic(MixVolume(gain));
  } else {
    Mix_Volume(p->channel, MixVolume(gain));
  }
}

void MixerAudioDevice::Stop(VoiceId id) {
  const Playing* p = playing.Find(id);
  if (!p) return;
  // Only this thread starts sounds, so a channel that is still ours here stays ours.
  if (stillOurs(*p)) {
    if (p->music) {
      Mix_HaltMusic();
    } else {
      Mix_HaltChannel(p->channel);
    }
  }
  playing.Erase(id);
}

void MixerAudioDevice::Release(VoiceId id) {
  playing.Erase(id);
}

}  // namespace miro
