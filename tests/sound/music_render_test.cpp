// The rendered sound of the two busy songs, pinned bit for bit: a minute of each through the
// streamer's block path, hashed. Any change to the players, the block renderer or the mixer that
// alters a single output sample changes the hash.
#include "mix_songs.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr int MINUTE_BLOCKS = 60 * 44100 / MUS_BLOCK_FRAMES;

uint64_t fnv1a(uint64_t hash, const int16_t* samples, int count) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(samples);
  for (size_t i = 0; i < count * sizeof(int16_t); i++) hash = (hash ^ bytes[i]) * 1099511628211ull;
  return hash;
}

// From a cleared player state, as after start-up.
uint64_t minute_hash(MixSong which) {
  memset(mus_channels, 0, sizeof mus_channels);
  memset(mus_channel_buffers, 0, sizeof mus_channel_buffers);
  mus_loop_row = mus_loop_count = mus_pattern_delay = 0;
  mix_start_stream(which);
  uint64_t hash = 14695981039346656037ull;
  for (int b = 0; b < MINUTE_BLOCKS; b++)
    hash = fnv1a(hash, mus_render(MUS_BLOCK_FRAMES), 2 * MUS_BLOCK_FRAMES);
  return hash;
}

class MusicRender : public ::testing::Test {
 public:
  void SetUp() override {
    mus_build_clip_table();
    ASSERT_TRUE(mix_load_playlist());
  }
  void TearDown() override {
    mus_free_playlist();
    mus_free_clip_table();
    mus_set_volume(1.0f);
    mus_set_fade_mode(MUS_FADE_NONE);
    mus_set_fade_step(0.1f);
    mus_set_loop_song(0);
    mus_queue_song(-1);
    mus_volume = 1.0f;
  }
};

TEST_F(MusicRender, AMinuteOfEachSongSoundsAsRecorded) {
  EXPECT_EQ(minute_hash(MIX_SONG_MOD), 0x19d5d7586df6b4feull);
  EXPECT_EQ(minute_hash(MIX_SONG_XM), 0x2c95b31334417272ull);
}

}  // namespace
