// The rendered sounds as a player hears them: decoded from the committed files, each checked for
// its length, its peak, its loudness against the others of its kind, and (music) its loop seam.
#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/Fields.h"
#include "system/SoundManager.h"

namespace {

struct Decoded {
  int channels = 0;
  long rate = 0;
  std::vector<std::vector<float>> samples;  // by channel
  size_t Frames() const { return samples.empty() ? 0 : samples[0].size(); }
  double Seconds() const { return static_cast<double>(Frames()) / static_cast<double>(rate); }
};

Decoded Decode(const std::filesystem::path& file) {
  Decoded d;
  OggVorbis_File vf;
  if (ov_fopen(file.c_str(), &vf) != 0) {
    ADD_FAILURE() << file << " is not Ogg Vorbis";
    return d;
  }
  const vorbis_info* info = ov_info(&vf, -1);
  d.channels = info->channels;
  d.rate = info->rate;
  d.samples.resize(d.channels);
  int section = 0;
  for (;;) {
    float** pcm = nullptr;
    const long n = ov_read_float(&vf, &pcm, 4096, &section);
    if (n <= 0) break;
    for (int c = 0; c < d.channels; ++c)
      d.samples[c].insert(d.samples[c].end(), pcm[c], pcm[c] + n);
  }
  ov_clear(&vf);
  return d;
}

double Db(double x) {
  return x > 0 ? 20 * std::log10(x) : -200;
}

double PeakDb(const Decoded& d) {
  float peak = 0;
  for (const auto& ch : d.samples) {
    for (float v : ch) peak = std::max(peak, std::abs(v));
  }
  return Db(peak);
}

/// Mean square over the channels, from frame a to frame b.
double MeanSquare(const Decoded& d, size_t a, size_t b) {
  double sum = 0;
  for (const auto& ch : d.samples) {
    for (size_t i = a; i < b; ++i) sum += static_cast<double>(ch[i]) * ch[i];
  }
  return sum / static_cast<double>(d.channels * std::max<size_t>(1, b - a));
}

/// Music: the RMS of the whole loop. An effect: the RMS of its loudest 0.4 s.
double LoudnessDb(const Decoded& d, bool music) {
  if (music) return 10 * std::log10(MeanSquare(d, 0, d.Frames()));
  const size_t window = std::min(d.Frames(), static_cast<size_t>(d.rate * 4 / 10));
  double best = 0;
  for (size_t start = 0; start + window <= d.Frames(); start += d.rate / 100) {
    best = std::max(best, MeanSquare(d, start, start + window));
  }
  return 10 * std::log10(best);
}

struct Sound {
  std::string name;
  bool music = false;
  Decoded decoded;
};

class SoundAssetsTest : public ::testing::Test {
 protected:
  // Every sound file the game ships: those of the sound keys and the other pieces of music
  // that sources play (the run's piece for each background).
  static void SetUpTestSuite() {
    const std::filesystem::path folder = std::filesystem::path(MIRO_ASSET_DIR) / "sounds";
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.path().extension() == ".ogg") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
      Sound s;
      s.name = file.stem().string();
      s.music = s.name.starts_with("BGM_");
      s.decoded = Decode(file);
      sounds->push_back(std::move(s));
    }
  }
  static void TearDownTestSuite() { sounds->clear(); }
  static inline std::vector<Sound>* sounds = new std::vector<Sound>();
};

TEST_F(SoundAssetsTest, LengthsAndFormats) {
  for (const auto& [name, key] : miro::EnumNames<AudioKey>::values) {
    EXPECT_TRUE(std::any_of(sounds->begin(), sounds->end(),
                            [name = name](const Sound& s) { return s.name == name; }))
        << "no sound file for " << name;
  }
  uintmax_t bytes = 0;
  for (const Sound& s : *sounds) {
    SCOPED_TRACE(s.name);
    ASSERT_GT(s.decoded.Frames(), 0u);
    EXPECT_EQ(s.decoded.rate, 48000);
    EXPECT_EQ(s.decoded.channels, s.music ? 2 : 1);
    if (s.music) {
      EXPECT_GE(s.decoded.Seconds(), 30.0) << "long enough not to wear on the player";
      EXPECT_LE(s.decoded.Seconds(), 60.0);
    } else {
      EXPECT_GE(s.decoded.Seconds(), 0.1);
      EXPECT_LE(s.decoded.Seconds(), 1.5) << "an effect is over before the next one comes";
    }
    bytes += std::filesystem::file_size(std::filesystem::path(MIRO_ASSET_DIR) / "sounds" /
                                        (s.name + ".ogg"));
  }
  EXPECT_LT(bytes, 4u << 20) << "a few megabytes at most";
}

TEST_F(SoundAssetsTest, PeaksBelowFullScaleAndLoudnessMatched) {
  for (bool music : {true, false}) {
    const double target = music ? -22 : -18;
    double quietest = 0;
    double loudest = -200;
    for (const Sound& s : *sounds) {
      if (s.music != music) continue;
      SCOPED_TRACE(s.name);
      const double loudness = LoudnessDb(s.decoded, music);
      EXPECT_LT(PeakDb(s.decoded), -1.0);
      EXPECT_NEAR(loudness, target, 1.5);
      quietest = std::min(quietest, loudness);
      loudest = std::max(loudest, loudness);
    }
    EXPECT_LT(loudest - quietest, 1.5)
        << (music ? "the music" : "the effects") << " differ in loudness";
  }
}

TEST_F(SoundAssetsTest, MusicLoopsWithoutASeam) {
  for (const Sound& s : *sounds) {
    if (!s.music) continue;
    SCOPED_TRACE(s.name);
    const Decoded& d = s.decoded;
    const size_t n = d.Frames();
    const size_t near = static_cast<size_t>(d.rate / 100);  // 10 ms either side of the seam
    for (const auto& ch : d.samples) {
      // The step from the last sample to the first is like the steps around it: a loop cut
      // through a sounding note jumps several times as far.
      double sum = 0;
      size_t count = 0;
      for (size_t i = n - near; i + 1 < n; ++i, ++count) sum += std::pow(ch[i + 1] - ch[i], 2);
      for (size_t i = 0; i + 1 < near; ++i, ++count) sum += std::pow(ch[i + 1] - ch[i], 2);
      const double typical = std::sqrt(sum / static_cast<double>(count));
      EXPECT_LE(std::abs(ch[0] - ch[n - 1]), 2.5 * typical + 1e-4);
    }
    // No gap at the loop point, and neither a fade out nor a fade in: the second on each side
    // of it is about as loud as the whole piece.
    const size_t edge = static_cast<size_t>(d.rate / 10);
    EXPECT_GT(10 * std::log10(MeanSquare(d, n - edge, n)), -50.0) << "silence before the seam";
    EXPECT_GT(10 * std::log10(MeanSquare(d, 0, edge)), -50.0) << "silence after the seam";
    const double whole = 10 * std::log10(MeanSquare(d, 0, n));
    const size_t second = static_cast<size_t>(d.rate);
    EXPECT_NEAR(10 * std::log10(MeanSquare(d, n - second, n)), whole, 6.0) << "a fade out";
    EXPECT_NEAR(10 * std::log10(MeanSquare(d, 0, second)), whole, 6.0) << "a fade in";
  }
}

TEST_F(SoundAssetsTest, EffectsStartAtOnceAndEndQuietly) {
  for (const Sound& s : *sounds) {
    if (s.music) continue;
    SCOPED_TRACE(s.name);
    const Decoded& d = s.decoded;
    const size_t ms = static_cast<size_t>(d.rate / 1000);
    EXPECT_GT(10 * std::log10(MeanSquare(d, 0, 30 * ms)), -40.0)
        << "heard within 30 ms of its start";
    EXPECT_LT(10 * std::log10(MeanSquare(d, d.Frames() - 10 * ms, d.Frames()) + 1e-20), -45.0)
        << "no click at its end";
  }
}

}  // namespace
