// Sound-effect fixtures written by the tests: WAVE files with any header values, Ogg Vorbis
// streams encoded with libvorbisenc, and a device opened on a scripted window over the capture
// backend, whose effects can be read back and heard.
#pragma once

#include <gtest/gtest.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "sound/sound_device.h"
#include "tests/support/test_window.h"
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
  std::filesystem::path path = std::filesystem::temp_directory_path() /
                               ("velloran_sfx_" + std::to_string(::getpid()) + "_" + name);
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
  vorbis_info info;
  vorbis_info_init(&info);
  EXPECT_EQ(vorbis_encode_init_vbr(&info, channels, rate, 0.4f), 0);
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 1);
  std::vector<uint8_t> out;
  ogg_page page;
  auto append_page = [&] {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
  };
  ogg_packet header, header_comment, header_code;
  vorbis_analysis_headerout(&dsp, &comment, &header, &header_comment, &header_code);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &header_comment);
  ogg_stream_packetin(&stream, &header_code);
  while (ogg_stream_flush(&stream, &page)) append_page();
  if (header_bytes) *header_bytes = out.size();
  auto drain = [&] {
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout_fill(&stream, &page, page_bytes)) append_page();
      }
    }
  };
  const int chunk = 1024;
  for (int start = 0; start < frames; start += chunk) {
    int count = std::min(chunk, frames - start);
    float** buffer = vorbis_analysis_buffer(&dsp, count);
    for (int i = 0; i < count; i++)
      for (int c = 0; c < channels; c++)
        buffer[c][i] = float(0.8 * std::sin(2 * M_PI * hz * (start + i) / rate));
    vorbis_analysis_wrote(&dsp, count);
    drain();
  }
  vorbis_analysis_wrote(&dsp, 0);  // end of stream
  drain();
  while (ogg_stream_flush(&stream, &page)) append_page();
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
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
