#include "platform/audio/MixerAudioDevice.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <fmt/format.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>

#include "platform/core/Log.h"

namespace miro {

namespace {

constexpr int kMaxChannels = 64;

// SDL_mixer reuses a channel as soon as it falls quiet, on its own thread. Each channel's
// finish count tells whether what it plays is still the voice that started there.
std::array<std::atomic<unsigned>, kMaxChannels> channelFinished{};

void OnChannelFinished(int channel) {
  if (channel >= 0 && channel < kMaxChannels) channelFinished[channel].fetch_add(1);
}

int MixVolume(float gain) {
  return static_cast<int>(std::lround(std::clamp(gain, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

}  // namespace

/// One piece of music as it streams: its decoder and its gain, which the game's thread sets
/// and the audio thread reads.
struct MixerAudioDevice::Stream {
  VoiceId id = 0;
  OggVorbis_File file{};
  int channels = 2;
  bool loop = false;
  std::atomic<float> gain{1};
  bool ended = false;  // on the audio thread: a clip that does not loop has run out
  ~Stream() { ov_clear(&file); }
};

MixerAudioDevice::MixerAudioDevice() : lock(SDL_CreateMutex()) {}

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
  std::unique_ptr<MixerAudioDevice> device(new MixerAudioDevice());
  // The music is ours: SDL_mixer asks for it where it would mix its own.
  Mix_HookMusic(MixStreams, device.get());
  const char* driver = SDL_GetCurrentAudioDriver();
  device->name = std::string("SDL_mixer on ") + (driver ? driver : "?");
  return device;
}

MixerAudioDevice::~MixerAudioDevice() {
  Mix_HaltChannel(-1);
  Mix_HookMusic(nullptr, nullptr);
  Mix_ChannelFinished(nullptr);
  for (auto& [file, chunk] : chunks) Mix_FreeChunk(chunk);
  streams.clear();
  SDL_DestroyMutex(lock);
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool MixerAudioDevice::Prepare(const AudioClip& clip, bool streamed) {
  const std::string file = clip.file.string();
  if (streamed) {
    // Streams are mixed as they are decoded: at the device's own rate.
    if (clip.sampleRate != kRate) {
      Log::Error(fmt::format("{}: cannot stream this sound: {} Hz, the device plays {} Hz", file,
                             clip.sampleRate, kRate));
      return false;
    }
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
    auto stream = std::make_unique<Stream>();
    if (clip.sampleRate != kRate || ov_fopen(file.c_str(), &stream->file) != 0) {
      Log::Warning(fmt::format("{}: cannot stream this sound", file));
      return;
    }
    const vorbis_info* info = ov_info(&stream->file, -1);
    stream->id = id;
    stream->channels = info && info->channels == 1 ? 1 : 2;
    stream->loop = loop;
    stream->gain = std::clamp(gain, 0.0f, 1.0f);
    SDL_LockMutex(lock);
    streams.push_back(std::move(stream));
    SDL_UnlockMutex(lock);
    playing.Set(id, {true, -1, 0});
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
  return p.music || channelFinished[p.channel].load() == p.serial;
}

void MixerAudioDevice::SetGain(VoiceId id, float gain) {
  const Playing* p = playing.Find(id);
  if (!p || !stillOurs(*p)) return;
  if (p->music) {
    // Only this thread changes the list: it is read here without the lock.
    for (const auto& s : streams) {
      if (s->id == id) s->gain = std::clamp(gain, 0.0f, 1.0f);
    }
  } else {
    Mix_Volume(p->channel, MixVolume(gain));
  }
}

void MixerAudioDevice::endStream(VoiceId id) {
  std::unique_ptr<Stream> gone;
  SDL_LockMutex(lock);
  for (auto& s : streams) {
    if (s->id == id) gone = std::move(s);
  }
  std::erase(streams, nullptr);
  SDL_UnlockMutex(lock);
  // Its decoder is closed here, out of the audio thread's way.
}

void MixerAudioDevice::Stop(VoiceId id) {
  const Playing* p = playing.Find(id);
  if (!p) return;
  // Only this thread starts sounds, so a channel that is still ours here stays ours.
  if (p->music) {
    endStream(id);
  } else if (stillOurs(*p)) {
    Mix_HaltChannel(p->channel);
  }
  playing.Erase(id);
}

void MixerAudioDevice::Release(VoiceId id) {
  if (const Playing* p = playing.Find(id); p && p->music) endStream(id);
  playing.Erase(id);
}

void MixerAudioDevice::MixStreams(void* self, uint8_t* out, int bytes) {
  auto& device = *static_cast<MixerAudioDevice*>(self);
  auto* mixed = reinterpret_cast<int16_t*>(out);  // 16-bit stereo, silence when called
  const size_t frames = static_cast<size_t>(bytes) / 4;
  SDL_LockMutex(device.lock);
  for (const auto& s : device.streams) {
    if (s->ended) continue;
    const size_t channels = static_cast<size_t>(s->channels);
    std::vector<int16_t>& pcm = device.decoded;
    if (pcm.size() < frames * channels) pcm.resize(frames * channels);
    size_t filled = 0;
    bool rewound = false;
    while (filled < frames) {
      int section = 0;
      const long got =
          ov_read(&s->file, reinterpret_cast<char*>(pcm.data() + filled * channels),
                  static_cast<int>((frames - filled) * channels * 2), 0, 2, 1, &section);
      if (got > 0) {
        filled += static_cast<size_t>(got) / (2 * channels);
        rewound = false;
        continue;
      }
      // The end (or a fault): a looped piece goes on from its start, seamlessly.
      if (got == 0 && s->loop && !rewound && ov_pcm_seek(&s->file, 0) == 0) {
        rewound = true;
        continue;
      }
      s->ended = true;
      break;
    }
    const float gain = s->gain.load();
    for (size_t i = 0; i < filled; ++i) {
      for (size_t c = 0; c < 2; ++c) {
        const float v = static_cast<float>(pcm[i * channels + (channels == 2 ? c : 0)]) * gain;
        const float sum = static_cast<float>(mixed[i * 2 + c]) + v;
        mixed[i * 2 + c] = static_cast<int16_t>(std::clamp(sum, -32768.0f, 32767.0f));
      }
    }
  }
  SDL_UnlockMutex(device.lock);
}

}  // namespace miro
