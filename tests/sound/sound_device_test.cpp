// Effects played, looped, stopped and continued on the device, heard through the capture backend.
#include <gtest/gtest.h>

#include <vector>

#include "sound/internal/sound_device.h"
#include "sound_fixtures.h"

namespace {

using sound_fixtures::SoundDeviceFixture;

// Starts at 10 and not 0, so the first sample differs from silence, and each value tells its
// position. Counts up to 3276 fit in 16 bits.
std::vector<int16_t> ramp(int count) {
  std::vector<int16_t> samples(static_cast<size_t>(count));
  for (int i = 0; i < count; i++) samples[size_t(i)] = int16_t(10 * (i + 1));
  return samples;
}

// The range is not checked: from + count must stay within samples.
std::vector<int16_t> slice(const std::vector<int16_t>& samples, int from, int count) {
  return std::vector<int16_t>(samples.begin() + from, samples.begin() + from + count);
}

class SoundEffectPlayTest : public SoundDeviceFixture {
 protected:
  // Sizes are in bytes, two per sample. The effect is recorded for TearDown() to free, so a test
  // must not free it itself.
  SoundEffect* make(const std::vector<int16_t>& samples) {
    SoundEffect* effect = snd_create_effect(int(samples.size() * 2));
    snd_fill_effect(effect, samples.data(), int(samples.size() * 2));
    effects.push_back(effect);
    return effect;
  }
  void TearDown() override {
    for (SoundEffect* effect : effects) snd_free_effect(effect);
    SoundDeviceFixture::TearDown();
  }
  std::vector<SoundEffect*> effects;
};

TEST(SoundDeviceOpenTest, NoOutputDeviceLeavesTheDeviceClosed) {
  plat_audio_select_backend(PLAT_AUDIO_CAPTURE);
  plat_audio_capture_set_available(false);
  // Cleared first, so the check below shows that a failed snd_init() does not switch effects on.
  snd_effects_enabled = 0;
  EXPECT_EQ(snd_init(nullptr), -1);
  EXPECT_EQ(snd_device, nullptr);
  EXPECT_EQ(snd_effects_enabled, 0);
  // Effects made without a device are absent, and harmless.
  SoundEffect* effect = snd_create_effect(100);
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(effect->buffer8, nullptr);
  snd_fill_effect(effect, ramp(50).data(), 100);
  snd_play_effect(effect, 1);
  snd_stop_effect(effect);
  snd_free_effect(effect);
  // The setting belongs to the backend and not to this test, so it is put back for the tests that
  // follow.
  plat_audio_capture_set_available(true);
}

// The game makes these calls whether or not a device opened, and whether or not the music
// started: with neither, none may crash, hang, open a device or start the music.
TEST(SoundDeviceOpenTest, WithoutADeviceTheGameThreadCallsDoNothing) {
  snd_reset_state();
  ASSERT_EQ(snd_device, nullptr);
  // With the flag at 1, the play calls are not turned away as disabled and have to cope with the
  // missing device.
  snd_effects_enabled = 1;  // as a device closed since leaves it
  snd_play_effect(nullptr, 0);
  snd_play_effect(nullptr, 1);
  snd_stop_effect(nullptr);
  SoundEffect* effect = snd_create_effect(100);
  snd_play_effect(effect, 1);
  snd_stop_effect(effect);
  snd_free_effect(effect);

  mus_set_volume(0.5f);
  mus_fade_in_song(2, 0.25f);
  mus_set_fade_mode(MUS_MUTE);
  mus_pause();
  mus_resume();
  mus_pause();
  EXPECT_EQ(mus_running.load(), 0);
  EXPECT_EQ(mus_blocks_written.load(), 0);
  EXPECT_EQ(mus_queued_song.load(), 2);  // left for a start that never came
  mus_resume();
  mus_stop();  // nothing was started: it returns at once
  EXPECT_EQ(mus_running.load(), 0);
  snd_shutdown();
  EXPECT_EQ(snd_device, nullptr);
  // Clears what the calls above left behind, such as the queued song and the effects flag.
  snd_reset_state();
}

TEST_F(SoundEffectPlayTest, PlaysOnBothChannelsThenFallsSilentAndReplaysFromTheStart) {
  SoundEffect* effect = make(ramp(64));
  snd_play_effect(effect, 0);
  // Frames are interleaved, left then right. 80 frames run 16 past the effect's 64, which must be
  // silent.
  std::vector<int16_t> stereo(2 * 80);
  ASSERT_TRUE(plat_audio_capture_pull(stereo.data(), 80));
  for (int i = 0; i < 80; i++) {
    int16_t expected = i < 64 ? int16_t(10 * (i + 1)) : 0;
    ASSERT_EQ(stereo[size_t(2 * i)], expected) << i;
    ASSERT_EQ(stereo[size_t(2 * i + 1)], expected) << i;
  }
  snd_play_effect(effect, 0);
  EXPECT_EQ(hear(8), slice(ramp(64), 0, 8));
}

// A second play call does not rewind: after 100 frames the next one heard is still sample 100.
TEST_F(SoundEffectPlayTest, PlayingASoundingEffectAgainContinuesIt) {
  SoundEffect* effect = make(ramp(300));
  snd_play_effect(effect, 0);
  hear(100);
  snd_play_effect(effect, 0);
  EXPECT_EQ(hear(100), slice(ramp(300), 100, 100));
}

TEST_F(SoundEffectPlayTest, StopKeepsThePositionAndPlayContinues) {
  SoundEffect* effect = make(ramp(300));
  snd_play_effect(effect, 0);
  hear(40);
  snd_stop_effect(effect);
  // The 20 silent frames must not advance the stopped effect, which goes on from sample 40.
  EXPECT_EQ(hear(20), std::vector<int16_t>(20, 0));
  snd_play_effect(effect, 0);
  EXPECT_EQ(hear(20), slice(ramp(300), 40, 20));
}

TEST_F(SoundEffectPlayTest, LoopingWrapsToTheStart) {
  SoundEffect* effect = make(ramp(50));
  snd_play_effect(effect, 1);
  std::vector<int16_t> heard = hear(130);
  // 130 frames pass the end twice: frame 50 is 10 again, and so is frame 100.
  for (int i = 0; i < 130; i++) ASSERT_EQ(heard[size_t(i)], int16_t(10 * (i % 50 + 1))) << i;
}

TEST_F(SoundEffectPlayTest, DisabledEffectsNeitherStartNorStop) {
  SoundEffect* sounding = make(ramp(300));
  // A constant 7 would show in the mix: if this effect started, frame 10 would be 117 and not 110.
  SoundEffect* quiet = make(std::vector<int16_t>(300, 7));
  snd_play_effect(sounding, 0);
  hear(10);
  snd_effects_enabled = 0;
  snd_play_effect(quiet, 0);
  snd_play_effect(sounding, 0);
  EXPECT_EQ(hear(10), slice(ramp(300), 10, 10));
  snd_effects_enabled = 2;  // only the value 1 plays
  snd_play_effect(quiet, 0);
  EXPECT_EQ(hear(10), slice(ramp(300), 20, 10));
}

TEST_F(SoundEffectPlayTest, EffectsOutliveTheDeviceAndAreFreedByTheirOwners) {
  SoundEffect* first = make(ramp(100));
  make(ramp(100));
  make(ramp(100));
  snd_shutdown();
  EXPECT_EQ(snd_device, nullptr);
  // Shutting down leaves the flag at 1, so a set flag does not mean that a device is open.
  EXPECT_EQ(snd_effects_enabled, 1);
  // Sound switched on again: an effect loaded before still plays.
  ASSERT_EQ(snd_init(window), 1);
  snd_play_effect(first, 0);
  EXPECT_EQ(hear(10), slice(ramp(100), 0, 10));
}

// Here a device is open and the effect has no size. It is still a real object that must be freed,
// but it has no buffer, so the two bytes offered to it go nowhere and the capture stays at zero.
TEST_F(SoundEffectPlayTest, AbsentEffectsAreHarmless) {
  SoundEffect* empty = snd_create_effect(0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->buffer8, nullptr);
  int16_t sample = 5;
  snd_fill_effect(empty, &sample, 2);
  snd_play_effect(empty, 1);
  snd_stop_effect(empty);
  snd_free_effect(empty);
  snd_play_effect(nullptr, 0);
  snd_stop_effect(nullptr);
  snd_free_effect(nullptr);
  EXPECT_EQ(hear(4), std::vector<int16_t>(4, 0));
}

}  // namespace
