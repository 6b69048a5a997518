// Reading a sound-effect file into one ready effect: Ogg Vorbis or RIFF WAVE, 8- or 16-bit PCM,
// resampled to 44100 Hz mono by linear interpolation. A file that cannot be used, or whose sound
// is longer than the device's longest buffer, is refused with one message and a null effect.
#include "sound/internal/sound_effect_file.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/diagnostics.h"
#include "platform/files.h"

namespace {

constexpr size_t WAV_HEADER_BYTES = 44;
// The longest effect buffer the device makes, in 16-bit samples.
constexpr int64_t MAX_EFFECT_SAMPLES = DSBSIZE_MAX / 2;

SoundEffect* refuse(const char* path, const char* why) {
  plat_printf("sound: %s: %s", path, why);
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

// The whole file, read once: the Ogg Vorbis reader and the WAVE reader after it both take it from
// memory. The size the file reports is only a first guess; reading goes on to the end.
const char* read_file(const char* path, std::vector<uint8_t>* bytes) {
  FILE* file = plat_fopen(path, "rb");
  if (!file) return "cannot be opened";
  long guess = file_size(file);
  size_t chunk = guess >= 0 && guess < (1L << 30) ? size_t(guess) + 1 : size_t(1) << 16;
  size_t filled = 0;
  for (;;) {
    bytes->resize(filled + chunk);
    size_t got = fread(bytes->data() + filled, 1, chunk, file);
    filled += got;
    if (got < chunk) break;
    chunk = std::max(chunk, filled);
  }
  bytes->resize(filled);
  bool failed = ferror(file) != 0;
  fclose(file);
  return failed ? "read error" : nullptr;
}

// Whole-buffer conversions with no branch of their own, so the fuzz build leaves them without
// coverage callbacks (fuzz/coverage_ignore.txt).
void widen_unsigned_8bit(const uint8_t* bytes, size_t count, int16_t* out) {
  for (size_t i = 0; i < count; i++) out[i] = static_cast<int16_t>((int(bytes[i]) - 128) * 256);
}

void widen_16bit_le(const uint8_t* bytes, size_t count, int16_t* out) {
  for (size_t i = 0; i < count; i++)
    out[i] = static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
}

void widen_signed_8bit(const int8_t* bytes, size_t count, int16_t* out) {
  for (size_t i = 0; i < count; i++) out[i] = static_cast<int16_t>(bytes[i] * 256);
}

// The first `n` of the `m` output samples of `count` >= 2 source samples. x stays below the span
// (count - 2) for every i < m, the rounding of i x span / m being far smaller than span / m, so k +
// 1 never passes count - 2.
void interpolate_linear(const int16_t* samples, int count, int m, int16_t* output, int n) {
  double span = double(count - 2);
  for (int i = 0; i < n; i++) {
    double x = double(i) * span / m;
    int k = static_cast<int>(x);
    double f = x - k;
    int a = samples[k];
    int b = samples[k + 1];
    output[i] = static_cast<int16_t>(std::trunc(a + f * (b - a)));
  }
}

// How many samples `count` samples at `rate` make at 44100 Hz; 0 when none or too many for an
// effect buffer.
int resampled_length(int count, int rate) {
  if (rate <= 0 || count <= 0) return 0;
  double scaled = (double(snd_sample_rate) / rate) * count;
  if (!(scaled < double(MAX_EFFECT_SAMPLES + 1))) return 0;
  return std::max(static_cast<int>(scaled), 0);
}

// The first `n` of the `m` samples that `count` samples resample to. A single sample is held (its
// neighbour past the end counts as itself).
void resample_into(const int16_t* samples, int count, int m, int16_t* output, int n) {
  if (count == 1)
    std::fill_n(output, n, samples[0]);
  else
    interpolate_linear(samples, count, m, output, n);
}

// A new effect of `count` samples, written by `write(int16_t* out, size_t n)` straight into its
// locked buffer rather than through a copy of their own. Without a buffer (device closed) nothing
// is written, as filling such an effect would do nothing.
template <typename Write>
SoundEffect* make_effect_in_place(int64_t count, Write write) {
  SoundEffect* effect = snd_create_effect(static_cast<int>(count * 2));
  if (!effect->buffer8) return effect;
  void* region1 = nullptr;
  void* region2 = nullptr;
  DWORD bytes1 = 0, bytes2 = 0;
  if (FAILED(effect->buffer8->Lock(0, static_cast<DWORD>(count * 2), &region1, &bytes1, &region2,
                                   &bytes2, 0)))
    return effect;
  // Only the first region is written; a count beyond the buffer cannot spill past it.
  write(static_cast<int16_t*>(region1), std::min(size_t(bytes1) / 2, size_t(count)));
  effect->buffer8->Unlock(region1, bytes1, region2, bytes2);
  return effect;
}

struct WavData {
  uint32_t rate;
  int bits;
  const uint8_t* data;  // inside the file's bytes
  size_t length;
};

// The header at its fixed positions and the sample bytes. The data length is trusted only as far
// as the file reaches: a length beyond the end is cut to the bytes present.
const char* read_wav(const char* path, const std::vector<uint8_t>& file, WavData* wav) {
  if (file.size() < WAV_HEADER_BYTES) return "too short for a WAVE header";
  wav->rate = read_u32_le(&file[24]);
  wav->bits = file[34] | file[35] << 8;
  uint64_t length = read_u32_le(&file[40]);
  uint64_t present = file.size() - WAV_HEADER_BYTES;
  if (length > present) {
    plat_printf("sound: %s: data length %llu cut to the %llu bytes present", path,
                static_cast<unsigned long long>(length), static_cast<unsigned long long>(present));
    length = present;
  }
  wav->data = file.data() + WAV_HEADER_BYTES;
  wav->length = size_t(length);
  return nullptr;
}

// 8-bit data is unsigned with 128 as silence; other data is 16-bit signed little-endian, an odd
// last byte dropped.
size_t wav_sample_count(const WavData& wav) { return wav.bits == 8 ? wav.length : wav.length / 2; }

void widen_wav(const WavData& wav, int16_t* out) {
  if (wav.bits == 8)
    widen_unsigned_8bit(wav.data, wav.length, out);
  else
    widen_16bit_le(wav.data, wav.length / 2, out);
}

// Rate 0 uses the header's rate.
SoundEffect* load_wav(const char* path, const std::vector<uint8_t>& file, int rate) {
  WavData wav;
  if (const char* why = read_wav(path, file, &wav)) return refuse(path, why);
  size_t source_count = wav_sample_count(wav);
  if (source_count == 0) return refuse(path, "no sample data");
  if (rate == 0) {
    // Below the lowest rate a sound buffer plays at, a few kilobytes of header-claimed samples
    // would resample into hundreds of megabytes.
    if (wav.rate < DSBFREQUENCY_MIN || wav.rate > uint32_t(INT32_MAX))
      return refuse(path, "bad sample rate");
    rate = static_cast<int>(wav.rate);
  }
  int count = static_cast<int>(source_count);
  int m = resampled_length(count, rate);
  if (m == 0) return refuse(path, "sample rate gives no playable length");
  return make_effect_in_place(m, [&](int16_t* out, size_t n) {
    std::unique_ptr<int16_t[]> samples(new int16_t[source_count]);
    widen_wav(wav, samples.get());
    resample_into(samples.get(), count, m, out, static_cast<int>(n));
  });
}

SoundEffect* load_wav_file(const char* path, int rate) {
  std::vector<uint8_t> file;
  if (const char* why = read_file(path, &file)) return refuse(path, why);
  return load_wav(path, file, rate);
}

// The file's bytes as a vorbisfile data source, with stdio's reading and seeking: a seek may pass
// the end, where reading gives nothing.
struct MemorySource {
  const uint8_t* data;
  size_t size;
  int64_t position;
};

size_t memory_read(void* out, size_t size, size_t count, void* source) {
  MemorySource* memory = static_cast<MemorySource*>(source);
  if (size == 0 || memory->position >= int64_t(memory->size)) return 0;
  size_t left = memory->size - size_t(memory->position);
  size_t items = std::min(count, left / size);
  std::memcpy(out, memory->data + memory->position, items * size);
  memory->position += int64_t(items * size);
  return items;
}

int memory_seek(void* source, ogg_int64_t offset, int whence) {
  MemorySource* memory = static_cast<MemorySource*>(source);
  int64_t base = whence == SEEK_SET   ? 0
                 : whence == SEEK_CUR ? memory->position
                 : whence == SEEK_END ? int64_t(memory->size)
                                      : -1;
  if (base < 0 || offset < -base || offset > INT64_MAX - base) return -1;
  memory->position = base + offset;
  return 0;
}

long memory_tell(void* source) { return long(static_cast<MemorySource*>(source)->position); }

// Opens the stream over the bytes: its frame count, or 0 when it is no Ogg Vorbis stream
// (`is_vorbis` false) or a stream of unusable length (closed again, with its message).
int64_t open_vorbis(const char* path, MemorySource* source, OggVorbis_File* vorbis,
                    bool* is_vorbis) {
  *is_vorbis = false;
  ov_callbacks callbacks = {memory_read, memory_seek, nullptr, memory_tell};
  if (ov_open_callbacks(source, vorbis, nullptr, 0, callbacks) < 0) return 0;
  *is_vorbis = true;
  ogg_int64_t total = ov_pcm_total(vorbis, -1);
  if (total <= 0 || total > MAX_EFFECT_SAMPLES) {
    ov_clear(vorbis);
    plat_printf("sound: %s: Ogg Vorbis stream of unusable length", path);
    return 0;
  }
  return total;
}

// Decodes the stream as signed 8-bit samples, at most `capacity` bytes, handing each piece to
// `take(const int8_t* bytes, size_t at, size_t count)`; returns the bytes taken.
template <typename Take>
size_t decode_vorbis(OggVorbis_File* vorbis, const char* path, size_t capacity, Take take) {
  size_t filled = 0;
  char scratch[1024];
  int bitstream = 0;
  while (filled < capacity) {
    long got = ov_read(vorbis, scratch, sizeof scratch, 0, 1, 1, &bitstream);
    if (got == 0) break;
    if (got == OV_HOLE) continue;  // a gap in the data; decoding goes on after it
    if (got < 0) {
      // Damage later in the stream: what came before it is kept.
      plat_printf("sound: %s: Ogg Vorbis stream damaged, %zu bytes kept", path, filled);
      break;
    }
    size_t count = std::min(size_t(got), capacity - filled);
    take(reinterpret_cast<const int8_t*>(scratch), filled, count);
    filled += count;
  }
  return filled;
}

}  // namespace

int16_t* snd_resample(const int16_t* samples, int count, int rate, int* out_count) {
  *out_count = 0;
  int m = resampled_length(count, rate);
  if (m == 0) return nullptr;
  int16_t* output = new int16_t[size_t(m)];
  resample_into(samples, count, m, output, m);
  *out_count = m;
  return output;
}

SoundEffect* snd_load_wav(const char* path) { return load_wav_file(path, 0); }

SoundEffect* snd_load_wav_rate(const char* path, int rate) {
  if (rate <= 0) return refuse(path, "bad sample rate");
  return load_wav_file(path, rate);
}

int8_t* snd_decode_ogg(const char* path, int64_t* total_frames, bool* is_vorbis) {
  *total_frames = 0;
  *is_vorbis = false;
  std::vector<uint8_t> file;
  if (read_file(path, &file)) return nullptr;
  MemorySource source = {file.data(), file.size(), 0};
  OggVorbis_File vorbis;
  int64_t total = open_vorbis(path, &source, &vorbis, is_vorbis);
  if (total == 0) return nullptr;
  size_t capacity = size_t(total) * 2;  // room for two channels of 8-bit samples
  int8_t* samples = new int8_t[capacity];
  size_t filled =
      decode_vorbis(&vorbis, path, capacity, [&](const int8_t* bytes, size_t at, size_t count) {
        std::memcpy(samples + at, bytes, count);
      });
  std::memset(samples + filled, 0, capacity - filled);
  ov_clear(&vorbis);
  *total_frames = total;
  return samples;
}

SoundEffect* snd_load_effect(const char* path) {
  std::vector<uint8_t> file;
  if (const char* why = read_file(path, &file)) return refuse(path, why);
  MemorySource source = {file.data(), file.size(), 0};
  OggVorbis_File vorbis;
  bool is_vorbis = false;
  int64_t total = open_vorbis(path, &source, &vorbis, &is_vorbis);
  if (!is_vorbis) return load_wav(path, file, 0);
  if (total == 0) return refuse(path, "Ogg Vorbis stream not decoded");
  // The stream's rate is not consulted and it is taken as mono: the first T bytes, so decoding
  // stops there; what a shorter stream leaves is silence.
  SoundEffect* effect = make_effect_in_place(total, [&](int16_t* out, size_t n) {
    size_t filled =
        decode_vorbis(&vorbis, path, n, [&](const int8_t* bytes, size_t at, size_t count) {
          widen_signed_8bit(bytes, count, out + at);
        });
    std::memset(out + filled, 0, (n - filled) * sizeof *out);
  });
  ov_clear(&vorbis);
  return effect;
}
