// The attract-mode frame: the autopilot's rule, and the table playing itself through the real
// main loop on the demo tables, on the null device for an hour of game time and on the headless
// GL device for a minute. A ball that stays put for 30 s of game time is a stuck ball.
#include <gtest/gtest.h>

#include "tests/support/address_sanitizer.h"
#ifdef VELLORAN_ASAN
// The address sanitizer's own count of the bytes the program holds (its runtime exports it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <set>

#include "game/config/cfg_settings.h"
#include "game/frames/game_attract.h"
#include "game/frames/game_play.h"
#include "game/game.h"
#include "sim/sim.h"
#include "sound/sound.h"
#include "table/scene/table.h"
#include "tests/support/game_run.h"
#include "tools/demo_data/table_model.h"

namespace {

size_t allocated_bytes() {
#ifdef VELLORAN_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

TEST(AttractAutopilot, HoldsOnlyTheSideTheBallComesDownOverAndPulsesOnceWarmedUp) {
  sim_flipper_records[0].x = 200;  // left pivot: window 225 .. 300
  sim_flipper_records[1].x = 380;  // right pivot: window 280 .. 355
  sim_flipper_records[2].x = 100;  // flipper 3
  sim_flipper_records[3].x = 500;  // flipper 4
  struct Case {
    float x, y;
    int counter, side3, side4;
    int left, right;
  } cases[] = {
      {250, 900, 10, 0, 0, 1, 0},   // over the left flipper
      {340, 900, 10, 0, 0, 0, 1},   // over the right flipper
      {290, 900, 10, 0, 0, 1, 1},   // where both windows meet
      {225, 900, 10, 0, 0, 0, 0},   // window bounds are strict
      {250, 800, 10, 0, 0, 0, 0},   // never while the ball is up the table
      {250, 900, 100, 0, 0, 1, 0},  // 100 % 32 = 4: pulse on
      {250, 900, 121, 0, 0, 0, 0},  // 121 % 32 = 25: released
      {250, 900, 127, 0, 0, 0, 0},  // 127 % 32 = 31: released
      {250, 900, 57, 0, 0, 1, 0},   // below 80 the pulse is always on
      {150, 900, 10, 1, 0, 1, 0},   // flipper 3 on the left
      {150, 900, 10, 2, 0, 0, 0},   // flipper 3 on the right: its window is 0 .. 75
      {50, 900, 10, 2, 0, 0, 1},    //
      {450, 900, 10, 0, 2, 0, 1},   // flipper 4 on the right
      {550, 900, 10, 0, 1, 1, 0},   // flipper 4 on the left
  };
  for (const Case& c : cases) {
    sim_main_ball.x = c.x, sim_main_ball.y = c.y;
    sim_flipper3_side = c.side3, sim_flipper4_side = c.side4;
    game_run_autopilot(c.counter);
    EXPECT_EQ(game_autopilot_left, c.left) << c.x << " " << c.y << " " << c.counter;
    EXPECT_EQ(game_autopilot_right, c.right) << c.x << " " << c.y << " " << c.counter;
    EXPECT_FLOAT_EQ(sim_flipper_left_speed, c.left ? 0.1f : -0.1f);
    EXPECT_FLOAT_EQ(sim_flipper_right_speed, c.right ? 0.1f : -0.1f);
  }
  sim_flipper3_side = sim_flipper4_side = 0;
}

// Watches the main ball: how long (in frames) it has stayed within half a unit of one place.
struct StuckWatch {
  float x = -1, y = -1;
  int still = 0, longest = 0;
  int longest_table = 0;
  float longest_x = 0, longest_y = 0;
  void see(int table) {
    if (std::fabs(sim_main_ball.x - x) > 0.5f || std::fabs(sim_main_ball.y - y) > 0.5f) {
      x = sim_main_ball.x, y = sim_main_ball.y, still = 0;
      return;
    }
    if (++still > longest) longest = still, longest_table = table, longest_x = x, longest_y = y;
  }
};

int effects_played = 0;
void count_effect(SoundEffect*, int) { ++effects_played; }

class AttractRunTest : public GameRunTest {};

TEST_F(AttractRunTest, AnHourOfAttractModeCyclesEveryTableWithoutAStuckBallOrGrowingMemory) {
  constexpr int FRAMES_PER_SECOND = 1000000 / FRAME_MICROSECONDS;  // 58.8 frames of 17 ms
#ifdef VELLORAN_ASAN
  // The sanitized build runs four minutes of the hour: still two cycles of the tables behind the
  // main menu, within the time a test may take there.
  constexpr int HOUR = static_cast<int>(240LL * 1000000 / FRAME_MICROSECONDS);
#else
  constexpr int HOUR = static_cast<int>(3600LL * 1000000 / FRAME_MICROSECONDS);
#endif
  constexpr int STUCK = 30 * FRAMES_PER_SECOND;
  run(D3D9_BACKEND_NULL, 320, 256, [&] {
    ASSERT_EQ(table_count, DEMO_TABLE_COUNT);
    ASSERT_EQ(cfg_sound_card, 1);  // the silence below is the frame's, not a missing device
    effects_played = 0;
    game_effect_player = count_effect;
    StuckWatch watch;
    std::set<int> seen;
    int switches = 0, mid_ball_switches = 0, wraps = 0;
    size_t first_cycle_bytes = 0, most_bytes = 0;
    int previous = game_loaded_table;
    // The first half on the main menu, where the main loop also rotates the tables; the second on
    // the quit question, where only the attract frame's own switch at a serve changes the table.
    game_screen_state = SCREEN_MAIN_MENU;
    for (int frame = 0; frame < HOUR; ++frame) {
      if (frame == HOUR / 2) game_screen_state = SCREEN_QUIT_CONFIRM;
      ASSERT_TRUE(iteration());
      ASSERT_TRUE(game_screen_state == SCREEN_MAIN_MENU ||
                  game_screen_state == SCREEN_QUIT_CONFIRM);
      const int table = game_loaded_table;
      if (table != previous) {
        ++switches;
        // The attract frame's own switch comes with a launch from the serve point.
        const bool launched = sim_main_ball.x == sim_paths[0][0].x0 &&
                              sim_main_ball.y == sim_paths[0][0].y0 && rules_vitesse == 27.0f;
        if (game_screen_state == SCREEN_QUIT_CONFIRM && !launched) ++mid_ball_switches;
        EXPECT_EQ(table, previous == table_count ? 1 : previous + 1);
        if (table == 1) {
          ++wraps;
          // Memory is measured each time the cycle comes back to table 1 after the first cycle.
          const size_t bytes = allocated_bytes();
          if (wraps == 1) first_cycle_bytes = bytes;
          most_bytes = std::max(most_bytes, bytes);
        }
        previous = table;
        watch.still = 0;
      }
      seen.insert(table);
      watch.see(table);
      ASSERT_LT(watch.still, STUCK)
          << "the ball stays at (" << watch.x << ", " << watch.y << ") on table " << table
          << " from frame " << frame - watch.still;
      ASSERT_TRUE(std::isfinite(sim_main_ball.x) && std::isfinite(sim_main_ball.y));
    }
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_GE(wraps, 2);
    EXPECT_EQ(mid_ball_switches, 0);
    EXPECT_EQ(effects_played, 0);
    EXPECT_FLOAT_EQ(rules_frames, 60.0f);
    // Loading a table again after a full cycle needs no more memory than the first time did.
    EXPECT_LT(most_bytes, first_cycle_bytes + 512 * 1024)
        << "first cycle " << first_cycle_bytes << " bytes, at most " << most_bytes;
    std::printf(
        "attract hour: %d table switches, longest still ball %d frames on table %d at "
        "(%.0f, %.0f)\n",
        switches, watch.longest, watch.longest_table, watch.longest_x, watch.longest_y);
  });
}

TEST_F(AttractRunTest, AMinuteOfAttractModeOnTheHeadlessGlDevice) {
#ifdef VELLORAN_ASAN
  constexpr int MINUTE = 30 * 1000000 / FRAME_MICROSECONDS;  // half of it, sanitized
#else
  constexpr int MINUTE = 60 * 1000000 / FRAME_MICROSECONDS;
#endif
  run(D3D9_BACKEND_HEADLESS_GL, 320, 256, [&] {
    ASSERT_EQ(lib3d_screen_width(), 320);
    game_screen_state = SCREEN_MAIN_MENU;
    StuckWatch watch;
    std::set<int> seen;
    for (int frame = 0; frame < MINUTE; ++frame) {
      ASSERT_TRUE(iteration());
      seen.insert(game_loaded_table);
      watch.see(game_loaded_table);
    }
    EXPECT_GE(seen.size(), 2u);  // the main menu moves on every 9 units (about 15 s)
    EXPECT_LT(watch.longest, 30 * 1000000 / FRAME_MICROSECONDS);
  });
}

}  // namespace
