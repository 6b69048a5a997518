// The rendered sound of the two busy songs, pinned bit for bit: a minute of each through the
// streamer's block path, hashed. Any change to the players, the block renderer or the mixer that
// alters a single output sample changes the hash. And the paired frame path against the loop
// rules it stands for.
#include "music_fixtures.h"
#include "sound/internal/music_player_internal.h"
#include "tools/writers/mix_songs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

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
    mus_wide_vectors = true;
  }
};

// The same sound whether the renders and the mix take the processor's wider vectors or not.
TEST_F(MusicRender, AMinuteOfEachSongSoundsAsRecorded) {
  for (bool wide : {true, false}) {
    mus_wide_vectors = wide;
    SCOPED_TRACE(wide ? "wide vectors" : "narrow vectors");
    EXPECT_EQ(minute_hash(MIX_SONG_MOD), 0x19d5d7586df6b4feull);
    EXPECT_EQ(minute_hash(MIX_SONG_XM), 0x2c95b31334417272ull);
  }
}

// ---- Paired frames against the loop rules -------------------------------------------------------

// A tick rendered from the sample's interpolation pairs is the tick its loop rule renders frame
// by frame: same frames, same final position, same silencing at the sample's end. Each case
// starts before, inside and past the loop, at slow, unit, fast and very fast steps.
struct PairedCase {
  const char* what;
  bool xm;
  int loop_type;  // XM: 0 none, 1 forward, 2 ping-pong; MOD: 0 once, 1 looped
  int loop_start;
  int loop_length;
};

class PairedFrames : public ::testing::Test {
 public:
  void SetUp() override { mus_build_period_table(); }
  void TearDown() override { mus_wide_vectors = true; }

  static std::vector<int16_t> wave(int length) {
    std::vector<int16_t> data;
    for (int i = 0; i < length; i++) data.push_back(static_cast<int16_t>((i * 2654435761u) >> 20));
    return data;
  }

  static SongPtr song_of(const PairedCase& c) {
    if (c.xm) {
      ModwXm module = small_xm();
      ModwXmSample sample;
      sample.sixteen_bit = true;
      sample.data = wave(300);
      sample.loop_type = c.loop_type;
      sample.loop_start = c.loop_start;
      sample.loop_length = c.loop_length;
      module.instruments.resize(1);
      module.instruments[0].samples = {sample};
      return parse_xm(modw_write_xm(module));
    }
    ModwModule module = small_mod();
    for (int16_t value : wave(300)) module.samples[0].data.push_back(static_cast<int8_t>(value));
    module.samples[0].loop_start = c.loop_start;
    module.samples[0].loop_length = c.loop_type ? c.loop_length : 0;
    return parse_mod(modw_write_mod(module));
  }

  struct Tick {
    std::vector<int16_t> frames;
    float position;
    int period;
  };

  static void start_channel(int channel, float position, float share) {
    mus_channels[channel].position = position;
    mus_channels[channel].period = 500;
    mus_channel_pan[channel] = share;
  }

  static void render_channel(int channel, MusicSample* sample, bool xm, float step, float gain) {
    if (xm)
      mus_render_xm_channel(channel, sample, step, gain, mus_channel_pan[channel]);
    else
      mus_render_mod_channel(channel, sample, step, gain);
  }

  static Tick result(int channel) {
    const int16_t* frames = mus_channel_buffers[channel];
    return Tick{std::vector<int16_t>(frames, frames + 2 * 882), mus_channels[channel].position,
                mus_channels[channel].period};
  }

  static Tick render(MusicSample* sample, bool xm, float position, float step, float gain,
                     float share) {
    mus_buffered_frames = 0;
    mus_samples_per_tick = 882;
    start_channel(0, position, share);
    render_channel(0, sample, xm, step, gain);
    return result(0);
  }

  // The rule's own frames, with the pairs set aside.
  static Tick render_by_rule(MusicSample* sample, bool xm, float position, float step, float gain,
                             float share) {
    MusicFrameTable* table = sample->frame_table;
    sample->frame_table = nullptr;
    Tick tick = render(sample, xm, position, step, gain, share);
    sample->frame_table = table;
    return tick;
  }
};

TEST_F(PairedFrames, EveryLoopRuleRendersAsFrameByFrame) {
  const PairedCase cases[] = {
      {"MOD once", false, 0, 0, 0},
      {"MOD looped", false, 1, 40, 200},
      {"MOD loop to the end", false, 1, 100, 200},
      {"XM once", true, 0, 0, 0},
      {"XM forward", true, 1, 30, 170},
      {"XM forward to the end", true, 1, 100, 200},
      {"XM ping-pong", true, 2, 50, 120},
      {"XM ping-pong to the end", true, 2, 200, 100},
  };
  // 255.99998 starts a unit below a binade's end; 24249 / 65536 lies halfway between two
  // multiples of the unit of positions from 256 to 512, so every sum there is a tie.
  const float starts[] = {0.0f, 47.25f, 255.99998f, 260.5f, 1000.0f};
  const float steps[] = {0.37f, 24249.0f / 65536.0f, 1.0f, 2.9f, 41.3f, 333.3f};
  for (const PairedCase& c : cases) {
    SongPtr song = song_of(c);
    ASSERT_TRUE(song) << c.what;
    MusicSample* sample = c.xm ? &song->instruments[1].samples[0] : &song->samples[1];
    ASSERT_NE(sample->frame_table, nullptr) << c.what;
    for (float start : starts) {
      for (float step : steps) {
        for (float share : {0.5f, 0.8f}) {
          const Tick rule = render_by_rule(sample, c.xm, start, step, 0.7f, share);
          for (bool wide : {true, false}) {
            mus_wide_vectors = wide;
            const Tick paired = render(sample, c.xm, start, step, 0.7f, share);
            SCOPED_TRACE(testing::Message() << c.what << " from " << start << " by " << step
                                            << (wide ? ", wide" : ", narrow"));
            EXPECT_EQ(paired.frames, rule.frames);
            EXPECT_EQ(paired.position, rule.position);
            EXPECT_EQ(paired.period, rule.period);
          }
        }
      }
    }
  }
}

}  // namespace
