// Protracker (MOD) and extended (XM) modules, read from memory, given their renderer's frame
// tables and played for a few dozen short ticks, so the pattern data reaches the players.
#include <cstring>

#include "fuzz/fuzz_input.h"
#include "sound/sound.h"

// Built twice: mod_fuzz, and xm_fuzz with FUZZ_MODULE_XM set to 1.
#ifndef FUZZ_MODULE_XM
#define FUZZ_MODULE_XM 0
#endif

namespace {

void fuzz_play(MusicSong* song) {
  mus_current_song = song;
  std::memset(mus_channels, 0, sizeof mus_channels);
  mus_order = mus_row = mus_tick = 0;
  mus_loop_row = mus_loop_count = mus_pattern_delay = 0;
  mus_speed = song->type == MUS_TYPE_XM ? song->default_speed : 6;
  mus_ticks_per_second = 50.0f;
  mus_samples_per_tick = 32;  // a short render per tick keeps the runs quick
  mus_volume = 1.0f;
  mus_song_ended = 0;
  mus_reset_channels();
  for (int tick = 0; tick < 48 && !mus_song_ended; ++tick) {
    mus_buffered_frames = 0;
    mus_samples_per_tick = 32;
    if (song->type == MUS_TYPE_XM)
      mus_tick_xm(song);
    else
      mus_tick_mod(song);
  }
  mus_current_song = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  mus_build_period_table();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One song record for every run (a fresh 90 KB block each run was fresh memory every time).
  static MusicSong* song = mus_alloc_song();
  int read = FUZZ_MODULE_XM ? mus_parse_xm(song, data, size, "fuzz.xm")
                            : mus_parse_mod(song, data, size, "fuzz.mod");
  if (read) {
    mus_build_frame_tables(song);
    fuzz_play(song);
  }
  mus_clear_song(song);
  return 0;
}
