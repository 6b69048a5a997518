// Sound-effect fixtures written by the tests: WAVE files with any header values, Ogg Vorbis
// streams from the writers' encoder, and a device opened on a scripted window over the capture
// backend, whose effects can be read back and heard.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "sound/internal/sound_device.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_window.h"
#include "tools/writers/ogg_writer.h"
#include "tools/writers/wave_writer.h"

namespace sound_fixtures {

// A canonical 44-byte header; `data_length` is what the header claims, `data` what follows.
inline std::vector<uint8_t> wav_bytes(int channels, uint32_t rate, int bits,
                                      const std::vector<uint8_t>& data, uint32_t data_length) {
  return wave_file_bytes(channels, rate, bits, data, data_length);
}

inline std::vector<uint8_t> pcm16_bytes(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> bytes;
  for (int16_t s : samples) {
    bytes.push_back(uint8_t(uint16_t(s)));
    bytes.push_back(uint8_t(uint16_t(s) >> 8));
  }
  return bytes;
}

inline std::string write_file(const std::string& name, const std::vector<uint8_t>& bytes) {
  static const TempFolder folder("sound");
  const std::filesystem::path path = folder.path() / name;
  FILE* file = fopen(path.c_str(), "wb");
  EXPECT_NE(file, nullptr);
  if (file) {
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
  }
  return path.string();
}

// An Ogg Vorbis stream of `frames` frames of a sine at `hz` (the same on every channel).
// `header_bytes`, when given, receives where the audio pages begin. Audio pages close once they
// hold `page_bytes` (libogg's usual 4096 by default); smaller pages put many in a short stream.
inline std::vector<uint8_t> ogg_sine(int channels, int rate, int frames, double hz,
                                     size_t* header_bytes = nullptr, int page_bytes = 4096) {
  std::vector<float> samples;
  for (int i = 0; i < frames; i++)
    for (int c = 0; c < channels; c++)
      samples.push_back(float(0.8 * std::sin(2 * M_PI * hz * i / rate)));
  OggVorbisShape shape;
  shape.channels = channels;
  shape.rate = rate;
  shape.page_bytes = page_bytes;
  std::vector<uint8_t> out = ogg_vorbis_bytes(samples, shape, header_bytes);
  EXPECT_FALSE(out.empty()) << "the encoder refused " << channels << " channels at " << rate;
  return out;
}

// The sound device open on a scripted game window, heard through the capture backend.
class SoundDeviceFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    window = test_window_open(PLAT_WINDOW_SCRIPTED, "APP", 640, 480);
    test_audio_capture_start();
    ASSERT_EQ(snd_init(window), 1);
  }
  void TearDown() override {
    snd_shutdown();
    plat_window_shutdown();
  }

  // The samples an effect's buffer holds.
  static std::vector<int16_t> contents(SoundEffect* effect) {
    if (!effect || !effect->buffer8) return {};
    void *region1, *region2;
    DWORD bytes1 = 0, bytes2 = 0;
    EXPECT_EQ(
        effect->buffer8->Lock(0, 0, &region1, &bytes1, &region2, &bytes2, DSBLOCK_ENTIREBUFFER),
        DS_OK);
    std::vector<int16_t> samples(bytes1 / 2);
    std::memcpy(samples.data(), region1, samples.size() * 2);
    effect->buffer8->Unlock(region1, bytes1, region2, bytes2);
    return samples;
  }

  // The left channel of the next mixed frames.
  static std::vector<int16_t> hear(int frames) {
    std::vector<int16_t> stereo(size_t(frames) * 2);
    EXPECT_TRUE(plat_audio_capture_pull(stereo.data(), frames));
    std::vector<int16_t> left(static_cast<size_t>(frames));
    for (int i = 0; i < frames; i++) left[size_t(i)] = stereo[size_t(2 * i)];
    return left;
  }

  HWND window = nullptr;
};

}  // namespace sound_fixtures
