// RIFF WAVE files of plain PCM: the demo data's short sound effects and the tests' fixtures, which
// also write headers that claim more or less data than follows.
#pragma once

#include <cstdint>
#include <vector>

// A canonical 44-byte header (format 1, PCM) followed by `data`; `data_length` is what the header
// claims, which a fixture may set apart from data.size().
std::vector<uint8_t> wave_file_bytes(int channels, uint32_t rate, int bits,
                                     const std::vector<uint8_t>& data, uint32_t data_length);
inline std::vector<uint8_t> wave_file_bytes(int channels, uint32_t rate, int bits,
                                            const std::vector<uint8_t>& data) {
  return wave_file_bytes(channels, rate, bits, data, uint32_t(data.size()));
}

// Samples in -1..1 as PCM bytes: 8-bit unsigned or 16-bit signed little-endian, clamped.
std::vector<uint8_t> wave_pcm_bytes(const std::vector<float>& samples, int bits);
