// The block renderer run directly on the test thread: mixing, fades, ceiling, queue, playlist.
#include "music_stream_fixture.h"

#include <vector>

namespace {

// The running sum is clamped after each channel, not once at the end: 30000 + 30000 stops at
// 32767, and adding -30000 then gives 2767, where a single wide sum would give 30000. The lower
// bound is -32767, so even a lone -32768 comes out one higher.
TEST_F(MusicStreamTest, ChannelsSaturateAfterEveryAdditionInChannelOrder) {
  struct Case {
    int16_t samples[4];
    int16_t mixed;
  } cases[] = {
      {{30000, 30000, 0, 0}, 32767},     {{30000, -30000, 0, 0}, 0},
      {{30000, 30000, -30000, 0}, 2767}, {{-30000, -30000, 0, 0}, -32767},
      {{-32768, 0, 0, 0}, -32767},       {{1, 2, 3, 4}, 10},
  };
  add(parse_mod(modw_write_mod(small_mod())));
  for (const Case& test : cases) {
    // A block already buffered is mixed without running a tick.
    mus_buffered_frames = 4;
    for (int c = 0; c < 4; c++) {
      // Eight values are four interleaved stereo frames, the whole of what is marked as buffered.
      for (int i = 0; i < 8; i++) mus_channel_buffers[c][i] = test.samples[c];
    }
    const int16_t* out = mus_render(4);
    for (int i = 0; i < 8; i++)
      EXPECT_EQ(out[i], test.mixed) << test.samples[0] << " " << test.samples[2];
    EXPECT_EQ(mus_buffered_frames, 0);
  }
}

// Seven frames are buffered and four are taken, so three stay. The value 100 * c + i names its
// channel and index: old index 8, the left sample of frame 4, must land at index 0, so channel 2
// then starts with 208.
TEST_F(MusicStreamTest, FramesPastTheBlockMoveToTheBufferStart) {
  add(parse_mod(modw_write_mod(small_mod())));
  mus_buffered_frames = 7;
  for (int c = 0; c < MUS_MAX_CHANNELS; c++) {
    for (int i = 0; i < 14; i++) mus_channel_buffers[c][i] = static_cast<int16_t>(100 * c + i);
  }
  mus_render(4);
  EXPECT_EQ(mus_buffered_frames, 3);
  // The move covers the buffers of all MUS_MAX_CHANNELS channels, whatever number the song uses.
  for (int c = 0; c < MUS_MAX_CHANNELS; c++) {
    for (int i = 0; i < 6; i++) EXPECT_EQ(mus_channel_buffers[c][i], 100 * c + 8 + i);
  }
}

TEST_F(MusicStreamTest, EmptyPlaylistRendersSilence) {
  // The non-zero fill makes the zeros below prove that the render wrote the whole block.
  memset(mus_output_block, 0x55, sizeof mus_output_block);
  const int16_t* out = mus_render(MUS_BLOCK_FRAMES);
  for (int i = 0; i < 2 * MUS_BLOCK_FRAMES; i++) ASSERT_EQ(out[i], 0);
}

// Each render of 882 frames runs exactly one 50 Hz tick of a MOD.
TEST_F(MusicStreamTest, FadeInFromZeroEndsOnTheTwentiethTick) {
  add(parse_mod(modw_write_mod(small_mod())));
  start_first_song();
  mus_volume = 0.0f;
  mus_set_fade_step(0.05f);
  mus_set_fade_mode(MUS_FADE_IN);
  // Nineteen steps of 0.05 reach about 0.95, so the fade must still be running after each of them.
  for (int tick = 1; tick <= 19; tick++) {
    mus_render(882);
    EXPECT_EQ(mus_fade_mode.load(), MUS_FADE_IN) << tick;
    EXPECT_LT(mus_volume, 1.0f) << tick;
  }
  mus_render(882);
  // The comparison is exact: the last step has to land on 1.0 itself, not on a rounded sum close
  // to it.
  EXPECT_EQ(mus_volume, 1.0f);
  EXPECT_EQ(mus_fade_mode.load(), MUS_FADE_NONE);
}

// Fades move by the fixture's step of 0.1 per tick. Going out from 0.05 stops at 0 and ends the
// fade, MUS_FULL jumps to the ceiling (0.3 in one case), and MUS_FADE_NONE still pulls 0.7 down to
// a ceiling of 0.6.
TEST_F(MusicStreamTest, FadeModesAndTheCeiling) {
  add(parse_mod(modw_write_mod(small_mod())));
  start_first_song();
  struct Case {
    float volume;
    int mode;
    float limit;
    float after;
    int mode_after;
  } cases[] = {
      {0.5f, MUS_FADE_OUT, 1.0f, 0.4f, MUS_FADE_OUT},
      {0.05f, MUS_FADE_OUT, 1.0f, 0.0f, MUS_FADE_NONE},
      {0.7f, MUS_MUTE, 1.0f, 0.0f, MUS_FADE_NONE},
      {0.2f, MUS_FULL, 1.0f, 1.0f, MUS_FADE_NONE},
      {0.2f, MUS_FULL, 0.3f, 0.3f, MUS_FADE_NONE},
      {0.7f, MUS_FADE_NONE, 0.6f, 0.6f, MUS_FADE_NONE},
      {0.7f, MUS_HOLD, 1.0f, 0.7f, MUS_HOLD},
  };
  for (const Case& test : cases) {
    mus_volume = test.volume;
    mus_set_volume(test.limit);
    // The mode is set after the volume because mus_set_volume can itself change a running fade's
    // mode.
    mus_set_fade_mode(test.mode);
    mus_render(882);
    EXPECT_FLOAT_EQ(mus_volume, test.after) << test.mode << " " << test.volume;
    EXPECT_EQ(mus_fade_mode.load(), test.mode_after) << test.mode;
  }
}

TEST_F(MusicStreamTest, SettingTheVolumeCapsAndEndsARunningFadeIn) {
  add(parse_mod(modw_write_mod(small_mod())));
  start_first_song();
  mus_volume = 0.0f;
  mus_set_fade_mode(MUS_FADE_IN);
  // Three steps of 0.1 bring the volume to 0.3, below the new ceiling of 0.5, so a fade that kept
  // running would show as 0.5 ten ticks later.
  for (int tick = 0; tick < 3; tick++) mus_render(882);
  mus_set_volume(0.5f);
  EXPECT_EQ(mus_fade_mode.load(), MUS_HOLD);
  for (int tick = 0; tick < 10; tick++) mus_render(882);
  EXPECT_FLOAT_EQ(mus_volume, 0.3f);  // held where the fade stopped, under the ceiling
  mus_set_fade_mode(MUS_FULL);
  mus_render(882);
  EXPECT_FLOAT_EQ(mus_volume, 0.5f);
}

TEST_F(MusicStreamTest, QueuedSongTakesOverAfterTheNextTick) {
  add(parse_mod(modw_write_mod(tone_mod(2))));
  add(parse_xm(modw_write_xm(small_xm())));
  start_first_song();
  // A pattern lasts 64 rows of 6 ticks, 384 in all, so 420 ticks end in the second pattern and a
  // restart shows in the order as well.
  for (int tick = 0; tick < 6 * 70; tick++) mus_render(882);
  ASSERT_EQ(mus_order, 1);
  mus_queue_song(0);  // the song that is playing restarts
  mus_render(882);
  EXPECT_EQ(mus_queued_song.load(), -1);
  EXPECT_EQ(mus_current_song, mus_songs[0]);
  EXPECT_EQ(mus_order, 0);
  EXPECT_EQ(mus_row, 0);
  // The tick counter is still 0 because the switch follows the tick that this render ran.
  EXPECT_EQ(mus_tick, 0);
  mus_queue_song(1);
  mus_render(882);
  EXPECT_EQ(mus_current_song, mus_songs[1]);
  EXPECT_EQ(mus_playlist_position, 1);
  EXPECT_EQ(mus_speed, mus_songs[1]->default_speed);
  EXPECT_EQ(mus_samples_per_tick,
            static_cast<int>(44100.0f / (2.0f * mus_songs[1]->default_bpm * 0.2f)));
  mus_queue_song(7);  // past the playlist: dropped
  mus_render(882);
  EXPECT_EQ(mus_queued_song.load(), -1);
  EXPECT_EQ(mus_current_song, mus_songs[1]);
}

TEST_F(MusicStreamTest, AnXmSongStartsAtItsDefaultTempo) {
  ModwXm module = small_xm();
  module.default_bpm = 42;  // 16.8 ticks per second
  add(parse_xm(modw_write_xm(module)));
  start_first_song();
  // 2 * 42 * 0.2 is 16.8 and 44100 / 16.8 is 2625, against 882 frames for a MOD tick at 50 Hz.
  EXPECT_EQ(mus_samples_per_tick, 2625);
}

TEST_F(MusicStreamTest, FinishedSongLoopsOrAdvancesAndWraps) {
  add(parse_mod(modw_write_mod(tone_mod(1))));
  add(parse_mod(modw_write_mod(tone_mod(1))));
  add(parse_mod(modw_write_mod(tone_mod(1))));
  struct Case {
    int position;
    int loop;
    int next;
  } cases[] = {{0, 1, 0}, {2, 1, 2}, {0, 0, 1}, {1, 0, 2}, {2, 0, 0}};
  for (const Case& test : cases) {
    mus_current_song = mus_songs[test.position];
    mus_playlist_position = test.position;
    mus_restart_current_song();
    mus_buffered_frames = 0;
    mus_set_loop_song(test.loop);
    int ticks = 0;
    // The bound of 394 ticks turns a song that never finishes into a failed count instead of a
    // hang.
    while (mus_current_song == mus_songs[test.position] && mus_order == 0 && ticks < 64 * 6 + 10) {
      mus_render(882);
      ticks++;
      // A looping song changes neither the song pointer nor the order, so its end shows only as a
      // return to row 0, tick 0.
      if (mus_row == 0 && mus_tick == 0 && mus_order == 0 && ticks > 1) break;
    }
    EXPECT_EQ(ticks, 64 * 6) << test.position << " loop " << test.loop;
    EXPECT_EQ(mus_playlist_position, test.next);
    EXPECT_EQ(mus_current_song, mus_songs[test.next]);
    EXPECT_EQ(mus_song_ended, 0);
  }
}

TEST_F(MusicStreamTest, BlocksOfAnySizeJoinIntoTheSameSound) {
  add(parse_mod(modw_write_mod(tone_mod(2))));
  auto render_all = [](int block, int total) {
    start_first_song();
    // Channel records left by the previous run are zeroed before the reset, so each run starts
    // from the same state.
    memset(mus_channels, 0, sizeof mus_channels);
    mus_reset_channels();
    std::vector<int16_t> out;
    while (static_cast<int>(out.size()) < 2 * total) {
      const int16_t* samples = mus_render(block);
      out.insert(out.end(), samples, samples + 2 * block);
    }
    // A block size that does not divide the total overshoots it, so the surplus is cut before the
    // runs are compared.
    out.resize(static_cast<size_t>(2 * total));
    return out;
  };
  const std::vector<int16_t> blocks = render_all(MUS_BLOCK_FRAMES, 6 * MUS_BLOCK_FRAMES);
  int loud = 0;
  for (int16_t sample : blocks) loud += sample != 0;
  // Guards against comparing silence with silence: more than half of the samples must be non-zero.
  EXPECT_GT(loud, static_cast<int>(blocks.size()) / 2);
  EXPECT_EQ(render_all(1000, 6 * MUS_BLOCK_FRAMES), blocks);
  EXPECT_EQ(render_all(882, 6 * MUS_BLOCK_FRAMES), blocks);
}

}  // namespace
