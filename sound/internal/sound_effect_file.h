// Sound-effect files turned into ready effects: RIFF WAVE files with the canonical 44-byte header
// (8- or 16-bit PCM at any rate, resampled to 44100 Hz by linear interpolation) and ".snd" files,
// Ogg Vorbis streams decoded to 8-bit samples, or else WAVE files.
// A file that cannot be used gives a message on stderr and a null effect, which every effect
// operation accepts harmlessly; no half-made effect is left behind.
#pragma once

#include <cstdint>

#include "sound/internal/sound_device.h"

// A new heap array of `count` samples at `rate` resampled to 44100 Hz; its length goes to
// `out_count`. Null when the rate is not positive or the result would not fit an effect buffer.
// The caller frees the array with delete[].
int16_t* snd_resample(const int16_t* samples, int count, int rate, int* out_count);

// The whole stream as signed 8-bit samples in a zeroed heap array of 2 x total frames bytes
// (delete[]), or null. `is_vorbis` tells a file that is no Ogg Vorbis stream (false) from a
// stream that could not be used (true), which must not be read as anything else.
int8_t* snd_decode_ogg(const char* path, int64_t* total_frames, bool* is_vorbis);
