// Sixty seconds of 44100 Hz stereo from a generated 8-channel MOD and a generated 16-channel XM,
// rendered by our streaming block renderer and by libxmp (linear interpolation) in one run.
// Ours is the mixer thread's own path run on one thread with no device: the song taken through
// the queue, a fade-in under a volume ceiling, blocks of 3528 frames summed through the clip
// table, the song restarted at its end. Each song lasts 30.72 s, so both renderers loop it once.
// Prints both speeds as multiples of real time, and their ratio, for each song.
#include "bench/rate_reporter.h"
#include "sound/music_player.h"
#include "sound/music_song.h"
#include "sound/music_stream.h"
#include "sound/writer/module_writer.h"

#include <benchmark/benchmark.h>
#include <xmp.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int RATE = 44100;
constexpr int SECONDS = 60;
constexpr int BLOCKS = SECONDS * RATE / MUS_BLOCK_FRAMES;  // 750
constexpr int PATTERNS = 4;
constexpr float CEILING = 0.8f;

enum BenchSong { SONG_MOD = 0, SONG_XM = 1 };

// Effect and parameter pairs that keep every channel busy: vibrato, volume slide up and down,
// arpeggio, portamento up, tone portamento.
constexpr int MOVES[6][2] = {{0x4, 0x46}, {0xA, 0x01}, {0x0, 0x37},
                             {0xA, 0x10}, {0x1, 0x01}, {0x3, 0x08}};

std::vector<int8_t> mod_wave(int kind) {
  std::vector<int8_t> wave;
  for (int k = 0; k < 256; k++) {
    double phase = 2 * M_PI * k / 64.0;
    double value = kind == 0 ? std::sin(phase) : 0.6 * std::sin(phase) + 0.3 * std::sin(4 * phase);
    wave.push_back(static_cast<int8_t>(std::lround(value * 100)));
  }
  return wave;
}

std::vector<uint8_t> generated_mod() {
  ModwModule module;
  module.name = "mix bench";
  module.tag = "8CHN";
  module.channel_count = 8;
  for (int s = 0; s < 2; s++) {
    module.samples[s].data = mod_wave(s);
    module.samples[s].loop_start = 0;
    module.samples[s].loop_length = 256;
    module.samples[s].volume = 48;
  }
  for (int p = 0; p < PATTERNS; p++) {
    module.orders.push_back(p);
    module.patterns.push_back(modw_empty_mod_pattern(module.channel_count));
    for (int row = 0; row < 64; row++) {
      for (int c = 0; c < 8; c++) {
        ModwCell& cell = modw_mod_cell(&module, p, row, c);
        if ((row + c) % 2 == 0) {
          // Note indices 37..72 stay inside ProTracker's three octaves.
          cell.period = modw_note_period(37 + (row * 5 + c * 7 + p) % 36);
          cell.instrument = 1 + c % 2;
        }
        const int* move = MOVES[(row / 4 + c) % 6];
        cell.effect = move[0];
        cell.parameter = move[1];
      }
    }
  }
  return modw_write_mod(module);
}

ModwXmInstrument xm_instrument(int kind) {
  ModwXmSample sample;
  sample.sixteen_bit = true;
  for (int k = 0; k < 512; k++) {
    double phase = 2 * M_PI * k / 64.0;
    double value = kind == 0 ? std::sin(phase) : 0.5 * std::sin(phase) + 0.3 * std::sin(4 * phase);
    sample.data.push_back(static_cast<int16_t>(value * 12000));
  }
  sample.loop_type = kind == 2 ? 2 : 1;
  sample.loop_start = 0;
  sample.loop_length = 512;
  sample.volume = 48;
  sample.panning = 64 + 64 * kind;
  ModwXmInstrument instrument;
  instrument.samples = {sample};
  if (kind != 0) {
    // A decaying volume envelope held at its sustain point, then faded out on key-off.
    instrument.volume_envelope.points = {{0, 64}, {8, 48}, {24, 32}, {64, 16}};
    instrument.volume_envelope.type = 3;
    instrument.volume_envelope.sustain_point = 2;
    instrument.volume_fadeout = 512;
  }
  return instrument;
}

std::vector<uint8_t> generated_xm() {
  ModwXm module;
  module.name = "mix bench";
  module.channel_count = 16;
  module.flags = 0;  // Amiga periods, the curve our player always uses
  for (int i = 0; i < 3; i++) module.instruments.push_back(xm_instrument(i));
  for (int p = 0; p < PATTERNS; p++) {
    module.orders.push_back(p);
    ModwXmPattern pattern = modw_empty_xm_pattern(64, 16);
    for (int row = 0; row < 64; row++) {
      for (int c = 0; c < 16; c++) {
        ModwXmCell& cell = pattern.cells[row * 16 + c];
        if ((row + c) % 4 == 0) {
          cell.note = 25 + (row * 5 + c * 7 + p) % 48;
          cell.instrument = 1 + c % 3;
        } else if ((row + c) % 4 == 3 && c % 3 != 0) {
          cell.note = MUS_XM_KEY_OFF;
        }
        const int* move = MOVES[(row / 4 + c) % 6];
        cell.effect = move[0];
        cell.parameter = move[1];
      }
    }
    module.patterns.push_back(pattern);
  }
  return modw_write_xm(module);
}

const std::vector<uint8_t>& song_bytes(BenchSong which) {
  static const std::vector<uint8_t> mod = generated_mod();
  static const std::vector<uint8_t> xm = generated_xm();
  return which == SONG_MOD ? mod : xm;
}

// The playlist of the two songs, as the game holds its menu and table songs; false when a song
// is refused.
bool load_playlist() {
  mus_reset_playlist();
  for (BenchSong which : {SONG_MOD, SONG_XM}) {
    MusicSong* song = mus_alloc_song();
    const std::vector<uint8_t>& bytes = song_bytes(which);
    const char* name = which == SONG_MOD ? "bench.mod" : "bench.xm";
    int parsed = which == SONG_MOD ? mus_parse_mod(song, bytes.data(), bytes.size(), name)
                                   : mus_parse_xm(song, bytes.data(), bytes.size(), name);
    if (!parsed) {
      mus_free_song(song);
      mus_free_playlist();
      return false;
    }
    mus_songs[mus_song_count++] = song;
  }
  mus_song_loaded = 1;
  return true;
}

// What mus_start and the game's song change leave behind, without the threads: the song queued
// (queuing the song that plays restarts it), silence fading in under the ceiling, the song looping.
void start_stream(BenchSong which) {
  mus_current_song = mus_songs[which];
  mus_playlist_position = which;
  mus_buffered_frames = 0;
  mus_restart_current_song();
  mus_volume = 0.0f;
  mus_set_volume(CEILING);
  mus_set_fade_step(0.05f);
  mus_set_fade_mode(MUS_FADE_IN);
  mus_set_loop_song(1);
  mus_queue_song(which);
}

bool has_sound(const int16_t* samples, int count) {
  for (int i = 0; i < count; i++)
    if (samples[i] != 0) return true;
  return false;
}

void BM_velloran_stream(benchmark::State& state) {
  const BenchSong which = static_cast<BenchSong>(state.range(0));
  if (!load_playlist()) {
    state.SkipWithError("song refused");
    return;
  }
  mus_build_clip_table();
  bool heard = false;
  for (auto _ : state) {
    start_stream(which);
    for (int b = 0; b < BLOCKS; b++) {
      const int16_t* block = mus_render(MUS_BLOCK_FRAMES);
      benchmark::DoNotOptimize(block);
      benchmark::ClobberMemory();
      if (b == BLOCKS / 2) heard = has_sound(block, 2 * MUS_BLOCK_FRAMES);
    }
  }
  if (mus_current_song != mus_songs[which] || mus_queued_song.load() != -1)
    state.SkipWithError("the queued song did not take over");
  if (!heard) state.SkipWithError("the renderer played silence");
  state.SetItemsProcessed(state.iterations() * BLOCKS * MUS_BLOCK_FRAMES);
  mus_free_playlist();
  mus_free_clip_table();
}

void BM_libxmp(benchmark::State& state) {
  const BenchSong which = static_cast<BenchSong>(state.range(0));
  const std::vector<uint8_t>& bytes = song_bytes(which);
  xmp_context context = xmp_create_context();
  if (xmp_load_module_from_memory(context, bytes.data(), static_cast<long>(bytes.size())) != 0) {
    state.SkipWithError("libxmp refused the song");
    xmp_free_context(context);
    return;
  }
  std::vector<int16_t> block(2 * MUS_BLOCK_FRAMES);
  bool heard = false;
  for (auto _ : state) {
    xmp_start_player(context, RATE, 0);
    xmp_set_player(context, XMP_PLAYER_INTERP, XMP_INTERP_LINEAR);
    xmp_set_player(context, XMP_PLAYER_VOLUME, static_cast<int>(CEILING * 100));
    for (int b = 0; b < BLOCKS; b++) {
      // Loop count 0: the song restarts at its end, as ours does.
      xmp_play_buffer(context, block.data(), static_cast<int>(block.size() * sizeof(int16_t)), 0);
      benchmark::DoNotOptimize(block.data());
      benchmark::ClobberMemory();
      if (b == BLOCKS / 2) heard = has_sound(block.data(), static_cast<int>(block.size()));
    }
    xmp_end_player(context);
  }
  if (!heard) state.SkipWithError("libxmp played silence");
  state.SetItemsProcessed(state.iterations() * BLOCKS * MUS_BLOCK_FRAMES);
  xmp_release_module(context);
  xmp_free_context(context);
}

BENCHMARK(BM_velloran_stream)->Arg(SONG_MOD)->Arg(SONG_XM)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_libxmp)->Arg(SONG_MOD)->Arg(SONG_XM)->Unit(benchmark::kMillisecond);

void print_song(const RateReporter& reporter, BenchSong which, const char* title) {
  const std::string arg = "/" + std::to_string(static_cast<int>(which));
  auto ours = reporter.frames_per_second.find("BM_velloran_stream" + arg);
  auto theirs = reporter.frames_per_second.find("BM_libxmp" + arg);
  if (ours == reporter.frames_per_second.end() || theirs == reporter.frames_per_second.end())
    return;
  std::printf("%s: velloran stream %.0fx real time, libxmp %.0fx real time, ratio %.2f\n", title,
              ours->second / RATE, theirs->second / RATE, ours->second / theirs->second);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  print_song(reporter, SONG_MOD, "MOD, 8 channels");
  print_song(reporter, SONG_XM, "XM, 16 channels");
  benchmark::Shutdown();
  return 0;
}
