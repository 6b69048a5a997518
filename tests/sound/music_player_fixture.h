// A player driven tick by tick without the streamer: each tick renders from frame 0, and the
// tests read the channel buffers and channel records directly.
#pragma once

#include "music_fixtures.h"
#include "sound/internal/music_player.h"

#include <cmath>
#include <cstring>
#include <utility>

constexpr int DC_VALUE = 64;  // 8-bit sample value; 16384 once widened
constexpr int MOD_DC = 1;     // MOD sample numbers of the fixtures
constexpr int MOD_RAMP = 2;

class MusicPlayerTest : public ::testing::Test {
 public:
  void SetUp() override { mus_build_period_table(); }
  void TearDown() override { mus_current_song = nullptr; }

  void play(SongPtr loaded) {
    ASSERT_TRUE(loaded);
    song = std::move(loaded);
    mus_current_song = song.get();
    memset(mus_channels, 0, sizeof mus_channels);
    mus_order = mus_row = mus_tick = 0;
    mus_loop_row = mus_loop_count = mus_pattern_delay = 0;
    mus_speed = 6;
    mus_ticks_per_second = 50.0f;
    mus_samples_per_tick = 882;
    mus_buffered_frames = 0;
    mus_volume = 1.0f;
    mus_song_ended = 0;
    mus_reset_channels();
    if (song->type == MUS_TYPE_XM) {
      mus_speed = song->default_speed;
      mus_ticks_per_second = 2.0f * song->default_bpm * 0.2f;
      mus_samples_per_tick = static_cast<int>(44100.0f / mus_ticks_per_second);
    }
  }

  void tick() {
    mus_buffered_frames = 0;
    if (song->type == MUS_TYPE_XM) {
      mus_tick_xm(song.get());
    } else {
      mus_tick_mod(song.get());
    }
  }

  void ticks(int count) {
    for (int k = 0; k < count; k++) tick();
  }

  int left(int channel, int frame = 0) const { return mus_channel_buffers[channel][2 * frame]; }
  int right(int channel, int frame = 0) const {
    return mus_channel_buffers[channel][2 * frame + 1];
  }
  // The rendered value of a frame before the pan split.
  int value(int channel, int frame = 0) const {
    return left(channel, frame) + right(channel, frame);
  }
  bool silent(int channel) const {
    for (int f = 0; f < mus_samples_per_tick; f++) {
      if (left(channel, f) != 0 || right(channel, f) != 0) return false;
    }
    return true;
  }

  // Runs one tick from sample position 0 and returns the period heard, recovered from how far the
  // position moved (the tick covers frequency / ticks-per-second samples).
  int heard_period(int channel) {
    mus_channels[channel].position = 0.0f;
    tick();
    double samples = mus_channels[channel].position;
    double frequency = samples * mus_ticks_per_second;
    if (song->type == MUS_TYPE_XM) return static_cast<int>(std::lround(28634112.0 / frequency));
    return static_cast<int>(std::lround(14318181.0 / (2.0 * frequency)));
  }

  SongPtr song;
};

// A MOD with a long constant sample (1) and a short ramp (2, data[i] = i), one 4-channel pattern.
inline ModwModule player_mod() {
  ModwModule module = small_mod();
  module.samples[MOD_DC - 1].data.assign(60000, DC_VALUE);
  for (int i = 0; i < 100; i++) module.samples[MOD_RAMP - 1].data.push_back(static_cast<int8_t>(i));
  return module;
}

inline ModwCell mod_note(int note, int instrument, int effect = 0, int parameter = 0) {
  return ModwCell{modw_note_period(note), instrument, effect, parameter};
}

// An XM with instrument 1 holding a long constant 16-bit sample keyed to every note, and
// instrument 2 a short 16-bit ramp (data[i] = 100 i); one 4-channel pattern at 125 BPM, speed 6.
inline ModwXm player_xm() {
  ModwXm module = small_xm();
  module.flags = 0;
  ModwXmSample dc;
  dc.sixteen_bit = true;
  dc.data.assign(60000, 16384);
  dc.panning = 255;
  ModwXmSample ramp;
  ramp.sixteen_bit = true;
  for (int i = 0; i < 100; i++) ramp.data.push_back(static_cast<int16_t>(100 * i));
  ramp.panning = 255;
  module.instruments.resize(2);
  module.instruments[0].samples = {dc};
  module.instruments[1].samples = {ramp};
  return module;
}
