// WAVE and .snd effect files made by the tests, loaded into effects and read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "sound/internal/sound_effect_file.h"
#include "sound_fixtures.h"

namespace {

using sound_fixtures::ogg_sine;
using sound_fixtures::pcm16_bytes;
using sound_fixtures::wav_bytes;
using sound_fixtures::write_file;

class SoundEffectFileTest : public sound_fixtures::SoundDeviceFixture {
 protected:
  // The samples of the effect loaded by `load`, the effect freed.
  template <typename Load>
  std::vector<int16_t> loaded(Load load) {
    SoundEffect* effect = load();
    EXPECT_NE(effect, nullptr);
    std::vector<int16_t> samples = contents(effect);
    snd_free_effect(effect);
    return samples;
  }
};

int zero_crossings(const std::vector<int16_t>& samples) {
  int crossings = 0;
  for (size_t i = 1; i < samples.size(); i++)
    if ((samples[i - 1] < 0) != (samples[i] < 0)) crossings++;
  return crossings;
}

TEST(SoundResampleTest, InterpolatesOverTheSpanShortOfTheLastSample) {
  // 4 samples at 22050 Hz give 8; x = i / 4 steps a quarter of a sample, truncated toward zero.
  const int16_t source[] = {0, -1001, 2000, 3000};
  int count = 0;
  int16_t* output = snd_resample(source, 4, 22050, &count);
  ASSERT_NE(output, nullptr);
  EXPECT_EQ(std::vector<int16_t>(output, output + count),
            (std::vector<int16_t>{0, -250, -500, -750, -1001, -250, 499, 1249}));
  delete[] output;
  EXPECT_EQ(snd_resample(source, 4, 0, &count), nullptr);
  EXPECT_EQ(snd_resample(source, 4, -5, &count), nullptr);
  EXPECT_EQ(count, 0);
}

TEST_F(SoundEffectFileTest, EightBitBytesWidenAroundSilence) {
  struct Case {
    uint8_t byte;
    int16_t sample;
  } cases[] = {{128, 0}, {0, -32768}, {255, 32512}, {129, 256}};
  for (const Case& c : cases) {
    std::string path =
        write_file("eight.wav", wav_bytes(1, 44100, 8, std::vector<uint8_t>(40, c.byte), 40));
    std::vector<int16_t> samples = loaded([&] { return snd_load_wav(path.c_str()); });
    EXPECT_EQ(samples, std::vector<int16_t>(40, c.sample)) << int(c.byte);
  }
}

TEST_F(SoundEffectFileTest, RatesFromTheHeaderOrGivenResampleTo44100) {
  std::vector<int16_t> source(1000, 1234);
  std::string at_22050 =
      write_file("r22050.wav", wav_bytes(1, 22050, 16, pcm16_bytes(source), 2000));
  std::string at_11025 =
      write_file("r11025.wav", wav_bytes(1, 11025, 16, pcm16_bytes(source), 2000));
  EXPECT_EQ(loaded([&] { return snd_load_wav(at_22050.c_str()); }).size(), 2000u);
  EXPECT_EQ(loaded([&] { return snd_load_wav(at_11025.c_str()); }).size(), 4000u);
  // The given rate overrides the header's: a 4000-byte effect.
  std::vector<int16_t> overridden =
      loaded([&] { return snd_load_wav_rate(at_11025.c_str(), 22050); });
  EXPECT_EQ(overridden, std::vector<int16_t>(2000, 1234));
}

TEST_F(SoundEffectFileTest, At44100TheLastSampleFallsBetweenTheTwoBeforeTheEnd) {
  const int n = 200;
  std::vector<int16_t> source(n);
  for (int i = 0; i < n; i++) source[size_t(i)] = int16_t(100 * i);
  std::string path = write_file("r44100.wav", wav_bytes(1, 44100, 16, pcm16_bytes(source), 2 * n));
  std::vector<int16_t> samples = loaded([&] { return snd_load_wav(path.c_str()); });
  ASSERT_EQ(samples.size(), size_t(n));
  EXPECT_EQ(samples[0], 0);
  EXPECT_GT(samples[n - 1], source[n - 3]);
  EXPECT_LT(samples[n - 1], source[n - 2]);
  EXPECT_EQ(samples[n - 1], int16_t(100.0 * (n - 1) * (n - 2) / n));
}

TEST_F(SoundEffectFileTest, OddSixteenBitLengthDropsTheLastByteAndStereoIsOneSequence) {
  std::vector<uint8_t> data = pcm16_bytes({1, -2, 3, -4, 5});
  data.push_back(0x7F);
  std::string odd = write_file("odd.wav", wav_bytes(2, 44100, 16, data, uint32_t(data.size())));
  std::vector<int16_t> samples = loaded([&] { return snd_load_wav(odd.c_str()); });
  ASSERT_EQ(samples.size(), 5u);  // (11 - 1) / 2, channels not consulted
  EXPECT_EQ(samples[0], 1);
  EXPECT_EQ(samples[1], 0);  // 1 + 0.6 x (-2 - 1) = -0.8, truncated toward zero
}

TEST_F(SoundEffectFileTest, SndHoldingWaveLoadsAsWave) {
  std::vector<int16_t> source = {0, 500, -700, 900, 1100, -1300, 1500, 40};
  std::vector<uint8_t> wav = wav_bytes(1, 32000, 16, pcm16_bytes(source), 16);
  std::string as_wav = write_file("same.wav", wav);
  std::string as_snd = write_file("same.snd", wav);
  EXPECT_EQ(loaded([&] { return snd_load_effect(as_snd.c_str()); }),
            loaded([&] { return snd_load_wav(as_wav.c_str()); }));
}

TEST_F(SoundEffectFileTest, HostileWaveFilesAreRefusedOrCutToTheFile) {
  // A data length beyond the file is cut to the bytes present.
  std::string lying =
      write_file("lying.wav", wav_bytes(1, 44100, 16, pcm16_bytes({9, 9, 9, 9}), 1u << 30));
  EXPECT_EQ(loaded([&] { return snd_load_wav(lying.c_str()); }), std::vector<int16_t>(4, 9));
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } refused[] = {
      {"rate0.wav", wav_bytes(1, 0, 16, pcm16_bytes({1, 2, 3}), 6)},
      {"rate1.wav", wav_bytes(1, 1, 16, std::vector<uint8_t>(20000, 1), 20000)},
      {"rate99.wav", wav_bytes(1, 99, 16, pcm16_bytes({1, 2, 3}), 6)},
      {"huge_rate.wav", wav_bytes(1, 0xFFFFFFFFu, 16, pcm16_bytes({1, 2, 3}), 6)},
      {"empty.wav", wav_bytes(1, 44100, 16, {}, 0)},
      {"short.wav", {'R', 'I', 'F', 'F', 0, 0}},
  };
  for (const Case& c : refused) {
    std::string path = write_file(c.name, c.bytes);
    SoundEffect* effect = snd_load_wav(path.c_str());
    EXPECT_EQ(effect, nullptr) << c.name;
    snd_play_effect(effect, 0);
    snd_free_effect(effect);
  }
  // The lowest rate a buffer plays at still loads, 441 output samples a source sample.
  std::string slow = write_file("rate100.wav", wav_bytes(1, 100, 16, pcm16_bytes({4, 4, 4}), 6));
  EXPECT_EQ(loaded([&] { return snd_load_wav(slow.c_str()); }).size(), 3u * 441u);
  EXPECT_EQ(snd_load_wav("/nonexistent/velloran.wav"), nullptr);
  EXPECT_EQ(snd_load_wav_rate(lying.c_str(), 0), nullptr);
  EXPECT_EQ(snd_load_effect("/nonexistent/velloran.snd"), nullptr);
}

TEST_F(SoundEffectFileTest, OggStreamsKeepTheirFrameCountAndRate) {
  // Mono 44100: a second of 440 Hz, 880 zero crossings.
  std::string mono = write_file("mono.snd", ogg_sine(1, 44100, 44100, 440));
  std::vector<int16_t> samples = loaded([&] { return snd_load_effect(mono.c_str()); });
  ASSERT_EQ(samples.size(), 44100u);
  EXPECT_NEAR(zero_crossings(samples), 880, 20);
  for (int16_t s : samples) ASSERT_EQ(s % 256, 0);  // widened from 8 bits
  // 22050 Hz: not resampled, so the same 440 Hz now crosses zero 880 times in 22050 samples.
  std::string half = write_file("half.snd", ogg_sine(1, 22050, 22050, 440));
  samples = loaded([&] { return snd_load_effect(half.c_str()); });
  ASSERT_EQ(samples.size(), 22050u);
  EXPECT_NEAR(zero_crossings(samples), 880, 20);
  // Stereo: the first T bytes of the interleaved data, half a second of equal pairs.
  std::string stereo = write_file("stereo.snd", ogg_sine(2, 44100, 44100, 440));
  samples = loaded([&] { return snd_load_effect(stereo.c_str()); });
  ASSERT_EQ(samples.size(), 44100u);
  EXPECT_NEAR(zero_crossings(samples), 440, 20);
  int unequal_pairs = 0;
  for (size_t i = 0; i + 1 < samples.size(); i += 2)
    if (std::abs(samples[i] - samples[i + 1]) > 512) unequal_pairs++;
  EXPECT_LT(unequal_pairs, 50);
}

TEST_F(SoundEffectFileTest, DamagedOggIsNeverReadAsWave) {
  size_t headers = 0;
  std::vector<uint8_t> ogg = ogg_sine(1, 44100, 44100, 440, &headers);
  size_t audio = ogg.size() - headers;
  ASSERT_GT(audio, 1000u);
  // Cut, or damaged, well inside the audio pages: the headers still open the stream.
  std::vector<uint8_t> truncated(ogg.begin(), ogg.begin() + long(headers + audio / 2));
  std::vector<uint8_t> garbled = ogg;
  for (size_t i = headers + audio / 4; i < headers + audio / 2; i++) garbled[i] ^= 0x5A;
  for (const auto& [name, bytes] :
       {std::pair{"truncated.snd", truncated}, std::pair{"garbled.snd", garbled}}) {
    std::string path = write_file(name, bytes);
    int64_t total = 0;
    bool is_vorbis = false;
    int8_t* decoded = snd_decode_ogg(path.c_str(), &total, &is_vorbis);
    EXPECT_TRUE(is_vorbis) << name;
    delete[] decoded;
    SoundEffect* effect = snd_load_effect(path.c_str());
    std::vector<int16_t> samples = contents(effect);
    // Whatever survives is Vorbis data: at most the stream's frames, never a WAVE reading.
    EXPECT_LE(samples.size(), 44100u) << name;
    for (int16_t s : samples) ASSERT_EQ(s % 256, 0) << name;
    snd_free_effect(effect);
  }
}

// The zero crossings of `count` samples from `from`, as many as the effect holds.
int crossings_in(const std::vector<int16_t>& samples, size_t from, size_t count) {
  from = std::min(from, samples.size());
  size_t to = std::min(samples.size(), from + count);
  return zero_crossings(
      std::vector<int16_t>(samples.begin() + long(from), samples.begin() + long(to)));
}

TEST_F(SoundEffectFileTest, DamagedLongOggKeepsWhatDecodedAndIsNeverReadAsWave) {
  // Four seconds in small pages make about ten audio pages, so the damage falls after good pages
  // and before others.
  const int frames = 4 * 44100;
  size_t headers = 0;
  std::vector<uint8_t> ogg = ogg_sine(1, 44100, frames, 440, &headers, 512);
  size_t audio = ogg.size() - headers;
  std::vector<uint8_t> truncated(ogg.begin(), ogg.begin() + long(headers + audio * 3 / 4));
  std::vector<uint8_t> garbled = ogg;
  for (size_t i = headers + audio / 2; i < headers + audio / 2 + 64; i++) garbled[i] ^= 0x5A;
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    size_t fewest;  // decoded samples the good pages alone must give
  } cases[] = {{"truncated.snd", truncated, size_t(frames) / 2},
               {"garbled.snd", garbled, size_t(frames) * 3 / 4}};
  for (const Case& c : cases) {
    std::string path = write_file(c.name, c.bytes);
    SoundEffect* effect = snd_load_effect(path.c_str());
    std::vector<int16_t> samples = contents(effect);
    snd_free_effect(effect);
    EXPECT_GE(samples.size(), c.fewest) << c.name;
    EXPECT_LE(samples.size(), size_t(frames)) << c.name;
    // The first second is the sine, not a WAVE reading of the page bytes; and decoding went on
    // past the damage, the pages after a hole following those before it: 880 crossings a second.
    EXPECT_NEAR(crossings_in(samples, 0, 44100), 880, 20) << c.name;
    EXPECT_GE(zero_crossings(samples), int(c.fewest * 880 / 44100) - 20) << c.name;
  }
  // A stream whose audio pages are all lost is refused, not read as WAVE.
  std::string path = write_file("headers_only.snd",
                                std::vector<uint8_t>(ogg.begin(), ogg.begin() + long(headers)));
  int64_t total = 0;
  bool is_vorbis = false;
  EXPECT_EQ(snd_decode_ogg(path.c_str(), &total, &is_vorbis), nullptr);
  EXPECT_TRUE(is_vorbis);
  EXPECT_EQ(snd_load_effect(path.c_str()), nullptr);
}

}  // namespace
