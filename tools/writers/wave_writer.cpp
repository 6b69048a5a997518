// RIFF WAVE bytes: the 44-byte header for any channel count, rate and sample width, its data
// length given apart from the data so a fixture can claim more or less than follows; and float
// samples clamped and rounded to 8- or 16-bit PCM.
#include "tools/writers/wave_writer.h"

#include <algorithm>
#include <cmath>

namespace {

void put_u16(std::vector<uint8_t>* bytes, uint32_t value) {
  bytes->push_back(uint8_t(value));
  bytes->push_back(uint8_t(value >> 8));
}

void put_u32(std::vector<uint8_t>* bytes, uint32_t value) {
  put_u16(bytes, value & 0xFFFF);
  put_u16(bytes, value >> 16);
}

void put_tag(std::vector<uint8_t>* bytes, const char* tag) {
  for (int i = 0; tag[i]; ++i) bytes->push_back(uint8_t(tag[i]));
}

}  // namespace

std::vector<uint8_t> wave_file_bytes(int channels, uint32_t rate, int bits,
                                     const std::vector<uint8_t>& data, uint32_t data_length) {
  const uint32_t frame_bytes = uint32_t(channels * bits / 8);
  std::vector<uint8_t> bytes;
  bytes.reserve(44 + data.size());
  put_tag(&bytes, "RIFF");
  put_u32(&bytes, 36 + data_length);
  put_tag(&bytes, "WAVEfmt ");
  put_u32(&bytes, 16);
  put_u16(&bytes, 1);
  put_u16(&bytes, uint32_t(channels));
  put_u32(&bytes, rate);
  put_u32(&bytes, rate * frame_bytes);
  put_u16(&bytes, frame_bytes);
  put_u16(&bytes, uint32_t(bits));
  put_tag(&bytes, "data");
  put_u32(&bytes, data_length);
  bytes.insert(bytes.end(), data.begin(), data.end());
  return bytes;
}

std::vector<uint8_t> wave_pcm_bytes(const std::vector<float>& samples, int bits) {
  std::vector<uint8_t> bytes;
  bytes.reserve(samples.size() * size_t(bits / 8));
  for (float sample : samples) {
    const float s = std::clamp(sample, -1.0f, 1.0f);
    if (bits == 8)
      bytes.push_back(uint8_t(std::lround(128 + 127 * s)));
    else
      put_u16(&bytes, uint16_t(int16_t(std::lround(32767 * s))));
  }
  return bytes;
}
