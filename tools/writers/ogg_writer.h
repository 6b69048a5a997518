// Ogg Vorbis streams encoded with libvorbisenc at a variable bit rate: the demo data's longer
// sound effects and the sound tests' fixtures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct OggVorbisShape {
  int channels = 1;
  int rate = 44100;
  float quality = 0.4f;   // libvorbisenc's VBR quality, -0.1 to 1
  int serial = 1;         // the logical stream's serial number
  int page_bytes = 4096;  // audio pages close once they hold this many bytes (libogg's usual)
};

// The stream of `frames` (samples in -1..1, channels interleaved); empty when the encoder refuses
// the shape. `header_bytes`, when given, receives where the audio pages begin.
std::vector<uint8_t> ogg_vorbis_bytes(const std::vector<float>& frames, const OggVorbisShape& shape,
                                      size_t* header_bytes = nullptr);
