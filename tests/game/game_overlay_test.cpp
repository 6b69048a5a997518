// The message overlay's timer with a scripted clock: when a showing starts and ends and how its
// alpha fades, also across the wrap of the 32-bit millisecond count.
#include <gtest/gtest.h>

#include "fonts/fonts.h"
#include "game/frames/game_overlay.h"
#include "game/game.h"
#include "tests/support/game_run.h"

namespace {

class OverlayTimerTest : public ::testing::Test {
 protected:
  void TearDown() override { game_reset_state(); }
};

TEST_F(OverlayTimerTest, ShowsEveryTwoMinutesForTwentySecondsFadingInAndOut) {
  struct Step {
    uint32_t after_ms;  // since the first frame of play
    float alpha;        // negative: not showing
  } steps[] = {
      {0, -1},        {60000, -1},    {120000, -1},  // not yet: the pause is 120001 ms
      {120001, 0},                                   // the showing starts (elapsed 0)
      {121001, 0.5f}, {122001, 1},    {130001, 1},
      {138001, 1},    {139001, 0.5f}, {140001, 0},  // 20000 ms in: faded out
      {140002, -1},                                 // 20001 ms: over; the pause restarts
      {260002, -1},   {260003, 0},                  // the next one 120001 ms later
  };
  for (uint32_t base : {1000u, 0xFFFFFFFFu - 130000u}) {  // the second run wraps mid-way
    game_overlay_timer = {};
    for (const Step& s : steps) {
      const float alpha = game_overlay_step(base + s.after_ms);
      if (s.alpha < 0)
        EXPECT_LT(alpha, 0.0f) << base << " +" << s.after_ms;
      else
        EXPECT_NEAR(alpha, s.alpha, 1e-4f) << base << " +" << s.after_ms;
    }
  }
}

TEST_F(OverlayTimerTest, ReturningAfterFiveMinutesInTheMenusShowsAtOnceForTwentySeconds) {
  EXPECT_LT(game_overlay_step(5000), 0.0f);  // the first frame of play
  // The clock ran on in the menus; the next frame of play starts a showing.
  EXPECT_FLOAT_EQ(game_overlay_step(5000 + 300000), 0.0f);
  EXPECT_GE(game_overlay_step(5000 + 300000 + 19000), 0.0f);
  EXPECT_LT(game_overlay_step(5000 + 300000 + 20001), 0.0f);
}

}  // namespace

namespace {

uint32_t overlay_now = 0;
uint32_t scripted_overlay_clock() { return overlay_now; }

class OverlayRunTest : public GameRunTest {};

TEST_F(OverlayRunTest, PlayDrawsTheLinesInAFontBuiltOnceAtTheFirstFrame) {
  game_overlay_clock = scripted_overlay_clock;
  overlay_now = 50000;
  run(D3D9_BACKEND_HEADLESS_GL, 320, 256, [&] {
    ASSERT_TRUE(iteration());  // the main menu, over the attract frame
    game_start_game();
    ASSERT_TRUE(iteration());  // the first frame of play builds the font and starts the timer
    const FontGlyph* a = font_find_glyph(&font_overlay, 'A');
    ASSERT_NE(a, nullptr);
    EXPECT_GT(a->glyph_width, 0);
    EXPECT_FLOAT_EQ(font_overlay.scale, 320.0f / 1600.0f);
    EXPECT_FALSE(game_overlay_timer.showing);
    overlay_now += 120001 + 1000;
    for (int frame = 0; frame < 3; ++frame) ASSERT_TRUE(iteration());
    EXPECT_TRUE(game_overlay_timer.showing);
    EXPECT_FLOAT_EQ(font_overlay.alpha, 1.0f);  // put back after drawing
  });
  EXPECT_EQ(
      font_find_glyph(&font_overlay, 'A') ? font_find_glyph(&font_overlay, 'A')->glyph_width : 0,
      0);  // the shutdown released the font with the device
}

}  // namespace
