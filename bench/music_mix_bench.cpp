// Sixty seconds of 44100 Hz stereo from a generated 8-channel MOD and a generated 16-channel XM,
// rendered by our streaming block renderer and by libxmp (linear interpolation) in one run.
// Ours is the mixer thread's own path run on one thread with no device: the song taken through
// the queue, a fade-in under a volume ceiling, blocks of 3528 frames summed through the clip
// table, the song restarted at its end. Each song lasts 30.72 s, so both renderers loop it once.
// Prints both speeds as multiples of real time, and their ratio, for each song.
#include "bench/rate_reporter.h"
#include "sound/sound.h"
#include "tools/writers/mix_songs.h"
#include "tools/writers/module_writer.h"

#include <benchmark/benchmark.h>
#include <xmp.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int RATE = 44100;
constexpr int SECONDS = 60;
constexpr int BLOCKS = SECONDS * RATE / MUS_BLOCK_FRAMES;  // 750
bool has_sound(const int16_t* samples, int count) {
  for (int i = 0; i < count; i++)
    if (samples[i] != 0) return true;
  return false;
}

void BM_velloran_stream(benchmark::State& state) {
  const MixSong which = static_cast<MixSong>(state.range(0));
  if (!mix_load_playlist()) {
    state.SkipWithError("song refused");
    return;
  }
  mus_build_clip_table();
  bool heard = false;
  for (auto _ : state) {
    mix_start_stream(which);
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
  const MixSong which = static_cast<MixSong>(state.range(0));
  const std::vector<uint8_t>& bytes = mix_song_bytes(which);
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
    xmp_set_player(context, XMP_PLAYER_VOLUME, static_cast<int>(MIX_SONG_CEILING * 100));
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

BENCHMARK(BM_velloran_stream)->Arg(MIX_SONG_MOD)->Arg(MIX_SONG_XM)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_libxmp)->Arg(MIX_SONG_MOD)->Arg(MIX_SONG_XM)->Unit(benchmark::kMillisecond);

bool print_song(const RateReporter& reporter, MixSong which, const char* title) {
  const std::string arg = "/" + std::to_string(static_cast<int>(which));
  const double ours = reporter.counter("BM_velloran_stream" + arg, "items_per_second");
  const double theirs = reporter.counter("BM_libxmp" + arg, "items_per_second");
  return bench_print_ratio(ours > 0 && theirs > 0, title,
                           bench_text("velloran stream %.0fx real time", ours / RATE),
                           bench_text("libxmp %.0fx real time", theirs / RATE), ours / theirs);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  bool measured = print_song(reporter, MIX_SONG_MOD, "mixing a MOD song, 8 channels");
  measured &= print_song(reporter, MIX_SONG_XM, "mixing an XM song, 16 channels");
  benchmark::Shutdown();
  return measured ? 0 : 1;
}
