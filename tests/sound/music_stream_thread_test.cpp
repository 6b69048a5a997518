// The music threads feeding the capture backend, whose clock moves only when the test pulls
// frames: what is heard is the silent ring first, then exactly the blocks a single-threaded
// render gives. Each pull waits until the writer has put the block there, so the run is the same
// however the threads are scheduled.
#include "music_stream_fixture.h"

#include "platform/audio_output.h"
#include "platform/dsound.h"
#include "platform/input_script.h"
#include "platform/win32_window.h"
#include "tests/support/test_window.h"

#include <chrono>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Block = std::vector<int16_t>;

class MusicThreadTest : public MusicStreamTest {
 public:
  void SetUp() override {
    MusicStreamTest::SetUp();
    window = test_window_open(PLAT_WINDOW_SCRIPTED, "MUSIC", 64, 64);
    test_audio_capture_start();
    ASSERT_EQ(DirectSoundCreate8(nullptr, &device, nullptr), DS_OK);
    ASSERT_EQ(device->SetCooperativeLevel(window, DSSCL_PRIORITY), DS_OK);
    mus_stream_device = device;
  }
  void TearDown() override {
    if (mus_running.load()) mus_stop();
    mus_stream_device = nullptr;
    if (device) device->Release();
    plat_window_shutdown();
    MusicStreamTest::TearDown();
  }

  static Block pull(int frames) {
    Block out(static_cast<size_t>(2 * frames), -1);
    EXPECT_TRUE(plat_audio_capture_pull(out.data(), frames));
    return out;
  }
  // Pulls single frames until the writer has started the ring playing (frames pulled before
  // that come from no buffer), then the rest of the first half of the ring.
  static Block pull_first_half() {
    const auto give_up = Clock::now() + std::chrono::seconds(20);
    DWORD play = 0, write = 0;
    int pulled = 0;
    while (play == 0 && Clock::now() < give_up) {
      if (mus_stream_buffer) {
        pull(1);
        mus_stream_buffer->GetCurrentPosition(&play, &write);
        pulled = static_cast<int>(play / 4);
      }
      if (play == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return pull(4 * MUS_BLOCK_FRAMES - pulled);
  }
  static bool silent(const Block& block) {
    for (int16_t sample : block) {
      if (sample != 0) return false;
    }
    return true;
  }
  // Bounded wait for the writer; a failure here means the threads stopped making progress.
  static bool wait_written(int blocks) {
    const auto give_up = Clock::now() + std::chrono::seconds(20);
    while (mus_blocks_written.load() < blocks) {
      if (Clock::now() > give_up) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  static double stop_seconds() {
    const auto begun = Clock::now();
    mus_stop();
    return std::chrono::duration<double>(Clock::now() - begun).count();
  }

  HWND window = nullptr;
  IDirectSound8* device = nullptr;
};

TEST_F(MusicThreadTest, SilentRingThenTheSingleThreadedBlocksInOrder) {
  constexpr int BLOCKS = 6;
  add(parse_mod(modw_write_mod(tone_mod(2))));
  start_first_song();
  std::vector<Block> reference;
  for (int b = 0; b < BLOCKS; b++) {
    const int16_t* samples = mus_render(MUS_BLOCK_FRAMES);
    reference.emplace_back(samples, samples + 2 * MUS_BLOCK_FRAMES);
  }
  ASSERT_NE(reference[0], reference[1]);
  memset(mus_channels, 0, sizeof mus_channels);
  start_first_song();
  mus_start();

  // The writer waits for the cursor to reach half the ring before its first block.
  EXPECT_TRUE(silent(pull_first_half()));
  ASSERT_TRUE(wait_written(1));
  EXPECT_TRUE(silent(pull(4 * MUS_BLOCK_FRAMES)));
  for (int b = 0; b < BLOCKS; b++) {
    if (b == 3) {  // a pause holds the threads; the sequence carries on after the resume
      mus_pause();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      mus_resume();
    }
    ASSERT_TRUE(wait_written(b + 1));
    EXPECT_EQ(pull(MUS_BLOCK_FRAMES), reference[static_cast<size_t>(b)]) << "block " << b;
  }
  EXPECT_LT(stop_seconds(), 2.0);
  EXPECT_EQ(mus_running.load(), 0);
  EXPECT_EQ(mus_song_count, 0);  // the songs went with the stop
  EXPECT_EQ(mus_stream_buffer, nullptr);
}

TEST_F(MusicThreadTest, StopReturnsPromptlyWhenPausedStalledOrWithoutASong) {
  enum Situation { NEVER_PLAYED, RING_FULL, PAUSED, NO_SONG };
  for (Situation situation : {NEVER_PLAYED, RING_FULL, PAUSED, NO_SONG}) {
    if (situation != NO_SONG) add(parse_mod(modw_write_mod(tone_mod(1))));
    start_first_song();
    mus_start();
    if (situation != NEVER_PLAYED) {
      pull_first_half();
      ASSERT_TRUE(wait_written(1)) << situation;
    }
    // The next block waits for the cursor, which no pull moves any more.
    if (situation == RING_FULL) std::this_thread::sleep_for(std::chrono::milliseconds(150));
    if (situation == PAUSED) mus_pause();
    if (situation == NO_SONG) {
      pull(4 * MUS_BLOCK_FRAMES);
      ASSERT_TRUE(wait_written(2));
      EXPECT_TRUE(silent(pull(2 * MUS_BLOCK_FRAMES)));
    }
    EXPECT_LT(stop_seconds(), 1.0) << situation;
    EXPECT_EQ(mus_exit_count.load(), 2) << situation;
    EXPECT_EQ(mus_running.load(), 0);
  }
}

}  // namespace
