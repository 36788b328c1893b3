/*
 * Reads the facts of an Ogg Vorbis file and resolves sound names found in content fields.
 * ReadAudioClip checks the file step by step and throws at the first fact that does not fit, so a
 * returned clip has passed every check. ReadValue turns a name into a shared clip through the
 * current AudioSystem, and null into an empty reference.
 */
#include "platform/audio/AudioClip.h"

#include <fmt/format.h>
#include <vorbis/vorbisfile.h>

#include <cmath>

#include "platform/audio/detail/AudioSystem.h"
#include "platform/core/ContentError.h"

namespace miro {

AudioClip ReadAudioClip(const std::filesystem::path& file, std::string name) {
  const std::string where = file.string();
  if (!std::filesystem::is_regular_file(file)) throw ContentError(where, "", "no such sound file");
  OggVorbis_File vf;
  if (ov_fopen(file.c_str(), &vf) != 0) throw ContentError(where, "", "not an Ogg Vorbis file");
  // Declared only once the open has succeeded, so ov_clear runs on each way out from here, the
  // throws included.
  struct Close {
    OggVorbis_File* vf;
    ~Close() { ov_clear(vf); }
  } close{&vf};
  const vorbis_info* info = ov_info(&vf, -1);
  const ogg_int64_t samples = ov_pcm_total(&vf, -1);
  if (!info || samples <= 0) throw ContentError(where, "", "holds no sound");
  if (info->rate < 8000 || info->rate > 192000) {
    throw ContentError(where, "",
                       fmt::format("sample rate {} Hz is outside 8000-192000", info->rate));
  }
  if (info->channels < 1 || info->channels > 2) {
    throw ContentError(where, "", fmt::format("{} channels (mono or stereo only)", info->channels));
  }
  AudioClip clip;
  clip.file = file;
  clip.name = std::move(name);
  clip.sampleRate = static_cast<int>(info->rate);
  clip.channels = info->channels;
  // The total counts samples per channel, so stereo is not halved: 441000 samples at 44100 Hz last
  // 10 s. The rate check above has already ruled out a division by zero.
  clip.length = static_cast<double>(samples) / static_cast<double>(info->rate);
  if (!(clip.length <= kMaxClipSeconds)) {
    throw ContentError(where, "",
                       fmt::format("{:.1f} s long (at most {} s)", clip.length, kMaxClipSeconds));
  }
  return clip;
}

void ReadValue(const nlohmann::json& j, AudioClipRef& out, const FieldContext& ctx) {
  if (j.is_null()) {
    out = AudioClipRef();
    return;
  }
  if (!j.is_string()) ctx.Fail("expected the name of a sound, got " + JsonTypeName(j));
  const auto name = j.get<std::string>();
  // A name, not a path: it stays inside the sounds folder.
  if (name.empty() || name.find_first_of("/\\") != std::string::npos || name.front() == '.') {
    ctx.Fail("\"" + name +
             "\" is not the name of a sound (a file name in sounds/, without \".ogg\")");
  }
  // Without an audio system the reference stays empty, and whether the sound exists is not
  // checked.
  AudioSystem* audio = AudioSystem::Current();
  if (!audio) {
    out = AudioClipRef();
    return;
  }
  // A clip's error is passed on through ctx, so it is reported against the field that names the
  // sound.
  try {
    out = AudioClipRef(audio->Clip(name));
  } catch (const ContentError& e) {
    ctx.Fail(e.what());
  }
}

}  // namespace miro
