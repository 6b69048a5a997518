#include "sound/sound_effect_file.h"

#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/files.h"

namespace {

constexpr long WAV_HEADER_BYTES = 44;
// The longest effect buffer the device makes, in 16-bit samples.
constexpr int64_t MAX_EFFECT_SAMPLES = DSBSIZE_MAX / 2;

SoundEffect* refuse(const char* path, const char* why) {
  fprintf(stderr, "sound: %s: %s\n", path, why);
  return nullptr;
}

uint32_t read_u32_le(const uint8_t* bytes) {
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
         uint32_t(bytes[3]) << 24;
}

long file_size(FILE* file) {
  if (fseek(file, 0, SEEK_END) != 0) return -1;
  long size = ftell(file);
  return fseek(file, 0, SEEK_SET) == 0 ? size : -1;
}

struct WavData {
  uint32_t rate;
  int bits;
  std::vector<uint8_t> bytes;
};

// The header at its fixed positions and the sample bytes. The data length is trusted only as far
// as the file reaches: a length beyond the end is cut to the bytes present.
const char* read_wav(const char* path, WavData* wav) {
  FILE* file = plat_fopen(path, "rb");
  if (!file) return "cannot be opened";
  long size = file_size(file);
  uint8_t header[WAV_HEADER_BYTES];
  if (size < WAV_HEADER_BYTES || fread(header, 1, sizeof header, file) != sizeof header) {
    fclose(file);
    return "too short for a WAVE header";
  }
  wav->rate = read_u32_le(header + 24);
  wav->bits = header[34] | header[35] << 8;
  uint64_t length = read_u32_le(header + 40);
  uint64_t present = uint64_t(size - WAV_HEADER_BYTES);
  if (length > present) {
    fprintf(stderr, "sound: %s: data length %llu cut to the %llu bytes present\n", path,
            static_cast<unsigned long long>(length), static_cast<unsigned long long>(present));
    length = present;
  }
  wav->bytes.resize(length);
  size_t got = fread(wav->bytes.data(), 1, wav->bytes.size(), file);
  fclose(file);
  return got == wav->bytes.size() ? nullptr : "read error";
}

// 8-bit data is unsigned with 128 as silence; other data is 16-bit signed little-endian, an odd
// last byte dropped.
std::vector<int16_t> widen_wav(const WavData& wav) {
  std::vector<int16_t> samples;
  if (wav.bits == 8) {
    samples.resize(wav.bytes.size());
    for (size_t i = 0; i < wav.bytes.size(); i++)
      samples[i] = static_cast<int16_t>((int(wav.bytes[i]) - 128) * 256);
  } else {
    samples.resize(wav.bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); i++)
      samples[i] = static_cast<int16_t>(wav.bytes[2 * i] | wav.bytes[2 * i + 1] << 8);
  }
  return samples;
}

SoundEffect* make_effect(const int16_t* samples, int64_t count) {
  SoundEffect* effect = snd_create_effect(static_cast<int>(count * 2));
  snd_fill_effect(effect, samples, static_cast<int>(count * 2));
  return effect;
}

// Rate 0 uses the header's rate.
SoundEffect* load_wav(const char* path, int rate) {
  WavData wav;
  if (const char* why = read_wav(path, &wav)) return refuse(path, why);
  std::vector<int16_t> samples = widen_wav(wav);
  if (samples.empty()) return refuse(path, "no sample data");
  if (rate == 0) {
    // Below the lowest rate a sound buffer plays at, a few kilobytes of header-claimed samples
    // would resample into hundreds of megabytes.
    if (wav.rate < DSBFREQUENCY_MIN || wav.rate > uint32_t(INT32_MAX))
      return refuse(path, "bad sample rate");
    rate = static_cast<int>(wav.rate);
  }
  int count = 0;
  int16_t* resampled = snd_resample(samples.data(), static_cast<int>(samples.size()), rate, &count);
  if (!resampled) return refuse(path, "sample rate gives no playable length");
  SoundEffect* effect = make_effect(resampled, count);
  delete[] resampled;
  return effect;
}

}  // namespace

int16_t* snd_resample(const int16_t* samples, int count, int rate, int* out_count) {
  *out_count = 0;
  if (rate <= 0 || count <= 0) return nullptr;
  double scaled = (double(snd_sample_rate) / rate) * count;
  if (!(scaled < double(MAX_EFFECT_SAMPLES + 1))) return nullptr;
  int m = static_cast<int>(scaled);
  if (m <= 0) return nullptr;
  int16_t* output = new int16_t[size_t(m)];
  // The span is count - 2: the last source sample is never reached.
  double span = double(count - 2);
  for (int i = 0; i < m; i++) {
    double x = double(i) * span / m;
    int k = static_cast<int>(x);
    double f = x - k;
    int a = k >= 0 && k < count ? samples[k] : 0;
    int b = k + 1 >= 0 && k + 1 < count ? samples[k + 1] : a;
    output[i] = static_cast<int16_t>(std::trunc(a + f * (b - a)));
  }
  *out_count = m;
  return output;
}

SoundEffect* snd_load_wav(const char* path) { return load_wav(path, 0); }

SoundEffect* snd_load_wav_rate(const char* path, int rate) {
  if (rate <= 0) return refuse(path, "bad sample rate");
  return load_wav(path, rate);
}

int8_t* snd_decode_ogg(const char* path, int64_t* total_frames, bool* is_vorbis) {
  *total_frames = 0;
  *is_vorbis = false;
  FILE* file = plat_fopen(path, "rb");
  if (!file) return nullptr;
  OggVorbis_File vorbis;
  if (ov_open(file, &vorbis, nullptr, 0) < 0) {
    fclose(file);  // vorbisfile takes the file only when it accepts it
    return nullptr;
  }
  *is_vorbis = true;
  ogg_int64_t total = ov_pcm_total(&vorbis, -1);
  if (total <= 0 || total > MAX_EFFECT_SAMPLES) {
    ov_clear(&vorbis);
    fprintf(stderr, "sound: %s: Ogg Vorbis stream of unusable length\n", path);
    return nullptr;
  }
  size_t capacity = size_t(total) * 2;  // room for two channels of 8-bit samples
  int8_t* samples = new int8_t[capacity]();
  size_t filled = 0;
  char scratch[1024];
  int bitstream = 0;
  while (filled < capacity) {
    long got = ov_read(&vorbis, scratch, sizeof scratch, 0, 1, 1, &bitstream);
    if (got == 0) break;
    if (got == OV_HOLE) continue;  // a gap in the data; decoding goes on after it
    if (got < 0) {
      // Damage later in the stream: what came before it is kept.
      fprintf(stderr, "sound: %s: Ogg Vorbis stream damaged, %zu bytes kept\n", path, filled);
      break;
    }
    size_t take = size_t(got) < capacity - filled ? size_t(got) : capacity - filled;
    std::memcpy(samples + filled, scratch, take);
    filled += take;
  }
  ov_clear(&vorbis);  // closes the file
  *total_frames = total;
  return samples;
}

SoundEffect* snd_load_effect(const char* path) {
  int64_t total = 0;
  bool is_vorbis = false;
  int8_t* decoded = snd_decode_ogg(path, &total, &is_vorbis);
  if (!decoded)
    return is_vorbis ? refuse(path, "Ogg Vorbis stream not decoded") : snd_load_wav(path);
  // The stream's rate is not consulted and it is taken as mono: the first T bytes.
  std::vector<int16_t> samples(static_cast<size_t>(total));
  for (size_t i = 0; i < samples.size(); i++) samples[i] = static_cast<int16_t>(decoded[i] * 256);
  delete[] decoded;
  return make_effect(samples.data(), total);
}
