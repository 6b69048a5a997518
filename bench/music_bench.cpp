// Rendering 30 seconds of the same generated 8-channel XM song (looped 16-bit samples, a note on
// every row, vibrato, slides and arpeggio) with our player and with libxmp (linear interpolation),
// in one run; prints both speeds as multiples of real time and their ratio. Ours is the block the
// mixer thread renders: the player's ticks until the block is buffered, then the saturating mix of
// the channel buffers, as the game plays the song (at full volume, no fade).
#include "bench/rate_reporter.h"
#include "sound/sound.h"
#include "tools/writers/module_writer.h"

#include <benchmark/benchmark.h>
#include <xmp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int RATE = 44100;
constexpr int SECONDS = 30;
constexpr int BLOCK_FRAMES = MUS_BLOCK_FRAMES;

std::vector<uint8_t> generated_song() {
  ModwXm module;
  module.name = "bench";
  module.channel_count = 8;
  module.flags = 0;
  for (int p = 0; p < 16; p++) {
    module.orders.push_back(p);
    ModwXmPattern pattern = modw_empty_xm_pattern(64, 8);
    for (int row = 0; row < 64; row++) {
      for (int c = 0; c < 8; c++) {
        ModwXmCell& cell = pattern.cells[row * 8 + c];
        if ((row + c) % 2 == 0) {
          cell.note = 25 + (row * 5 + c * 7 + p) % 48;
          cell.instrument = 1 + c % 2;
        }
        const int effects[4][2] = {{0x4, 0x46}, {0xA, 0x01}, {0x0, 0x37}, {0x1, 0x01}};
        cell.effect = effects[(row / 4 + c) % 4][0];
        cell.parameter = effects[(row / 4 + c) % 4][1];
      }
    }
    module.patterns.push_back(pattern);
  }
  for (int i = 0; i < 2; i++) {
    ModwXmSample sample;
    sample.sixteen_bit = true;
    for (int k = 0; k < 512; k++) {
      double wave = std::sin(2 * M_PI * k / 64.0) * (i == 0 ? 1.0 : 0.5) +
                    (i == 1 ? std::sin(2 * M_PI * k / 16.0) * 0.3 : 0);
      sample.data.push_back(static_cast<int16_t>(wave * 12000));
    }
    sample.loop_type = 1;
    sample.loop_start = 0;
    sample.loop_length = 512;
    ModwXmInstrument instrument;
    instrument.samples = {sample};
    module.instruments.push_back(instrument);
  }
  return modw_write_xm(module);
}

const std::vector<uint8_t>& song_bytes() {
  static std::vector<uint8_t> bytes = generated_song();
  return bytes;
}

// The song alone in the playlist, from its start, as after the game queued it.
void start_song(MusicSong* song) {
  mus_songs[0] = song;
  mus_song_count = 1;
  mus_song_loaded = 1;
  mus_playlist_position = 0;
  mus_current_song = song;
  mus_loop_row = mus_loop_count = mus_pattern_delay = 0;
  mus_volume = 1.0f;
  mus_buffered_frames = 0;
  mus_restart_current_song();
}

int blocks_per_run() { return SECONDS * RATE / BLOCK_FRAMES; }

void BM_velloran_xm(benchmark::State& state) {
  mus_reset_playlist();
  mus_build_clip_table();
  MusicSong* song = mus_alloc_song();
  const std::vector<uint8_t>& bytes = song_bytes();
  if (!mus_parse_xm(song, bytes.data(), bytes.size(), "bench.xm")) {
    state.SkipWithError("song refused");
    mus_free_song(song);
    mus_free_clip_table();
    return;
  }
  bool heard = false;
  for (auto _ : state) {
    start_song(song);
    for (int b = 0; b < blocks_per_run(); b++) {
      const int16_t* block = mus_render(BLOCK_FRAMES);
      benchmark::DoNotOptimize(block);
      benchmark::ClobberMemory();
      if (b == blocks_per_run() / 2)
        heard = std::any_of(block, block + 2 * BLOCK_FRAMES, [](int16_t v) { return v != 0; });
    }
  }
  if (!heard) state.SkipWithError("the renderer played silence");
  state.SetItemsProcessed(state.iterations() * blocks_per_run() * BLOCK_FRAMES);
  mus_free_playlist();
  mus_free_clip_table();
}

void BM_libxmp_xm(benchmark::State& state) {
  xmp_context context = xmp_create_context();
  const std::vector<uint8_t>& bytes = song_bytes();
  if (xmp_load_module_from_memory(context, bytes.data(), static_cast<long>(bytes.size())) != 0) {
    state.SkipWithError("libxmp refused the song");
    xmp_free_context(context);
    return;
  }
  std::vector<int16_t> out(2 * BLOCK_FRAMES);
  for (auto _ : state) {
    xmp_start_player(context, RATE, 0);
    xmp_set_player(context, XMP_PLAYER_INTERP, XMP_INTERP_LINEAR);
    for (int b = 0; b < blocks_per_run(); b++) {
      xmp_play_buffer(context, out.data(), static_cast<int>(out.size() * sizeof(int16_t)), 0);
      benchmark::DoNotOptimize(out.data());
    }
    xmp_end_player(context);
  }
  state.SetItemsProcessed(state.iterations() * blocks_per_run() * BLOCK_FRAMES);
  xmp_release_module(context);
  xmp_free_context(context);
}

BENCHMARK(BM_velloran_xm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_libxmp_xm)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double ours = reporter.counter("BM_velloran_xm", "items_per_second");
  const double theirs = reporter.counter("BM_libxmp_xm", "items_per_second");
  const bool measured =
      bench_print_ratio(ours > 0 && theirs > 0, "playing an XM song",
                        bench_text("velloran XM player %.0fx real time", ours / RATE),
                        bench_text("libxmp %.0fx real time", theirs / RATE), ours / theirs);
  benchmark::Shutdown();
  return measured ? 0 : 1;
}
