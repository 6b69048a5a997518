// The streamer's tests: a playlist filled with songs built in memory, and the shared values put
// back to their start-up defaults around each test.
#pragma once

#include "music_fixtures.h"
#include "sound/internal/music_player.h"
#include "sound/internal/music_stream.h"

#include <cmath>
#include <cstring>

// A MOD whose two channels play a looped sine on every fourth row with changing notes, so that
// every block differs from the last.
inline ModwModule tone_mod(int patterns = 1) {
  ModwModule module = small_mod();
  module.orders.clear();
  module.patterns.clear();
  for (int k = 0; k < 64; k++) {
    module.samples[0].data.push_back(
        static_cast<int8_t>(std::lround(std::sin(k * 2 * M_PI / 64) * 100)));
  }
  module.samples[0].loop_start = 0;
  module.samples[0].loop_length = 64;
  for (int p = 0; p < patterns; p++) {
    module.orders.push_back(p);
    module.patterns.push_back(modw_empty_mod_pattern(module.channel_count));
    for (int row = 0; row < 64; row += 4) {
      for (int c = 0; c < 2; c++) {
        ModwCell& cell = modw_mod_cell(&module, p, row, c);
        cell.period = modw_note_period(24 + (row / 4 + 5 * c + p) % 24);
        cell.instrument = 1;
        cell.effect = 0xA;
        cell.parameter = 0x01;
      }
    }
  }
  return module;
}

class MusicStreamTest : public ::testing::Test {
 public:
  void SetUp() override {
    mus_reset_playlist();
    mus_build_clip_table();
    reset_shared();
    memset(mus_channels, 0, sizeof mus_channels);
    mus_volume = 1.0f;
    mus_buffered_frames = 0;
  }
  void TearDown() override {
    mus_free_playlist();
    mus_free_clip_table();
    reset_shared();
  }

  static void reset_shared() {
    mus_set_fade_mode(MUS_FADE_NONE);
    mus_set_volume(1.0f);
    mus_set_fade_mode(MUS_FADE_NONE);
    mus_set_fade_step(0.1f);
    mus_queue_song(-1);
    mus_set_loop_song(0);
  }

  // Appends a song to the playlist, which owns it from now on; the first becomes current.
  static void add(SongPtr song) {
    ASSERT_TRUE(song);
    mus_songs[mus_song_count++] = song.release();
    mus_song_loaded = 1;
    mus_current_song = mus_songs[0];
    mus_playlist_position = 0;
  }
  static void start_first_song() {
    mus_current_song = mus_songs[0];
    mus_playlist_position = 0;
    mus_restart_current_song();
    mus_buffered_frames = 0;
  }
};
