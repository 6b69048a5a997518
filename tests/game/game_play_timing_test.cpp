// The play frame's countdowns at 20 and at 60 frames a second on a demo table (null device,
// scripted clock): each counts the game's own time, the rules ticks of 17 ms, so it lasts as long
// at either rate; and every frame driver takes its focal length from the width a 4:3 screen of
// the same height would have once the screen is wider than that.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "game/frames/game_attract.h"
#include "game/frames/game_frame_menu.h"
#include "game/frames/game_play.h"
#include "game/game.h"
#include "game/loop/game_frame.h"
#include "sim/sim.h"
#include "table/scene/table.h"
#include "tests/support/game_run.h"

namespace {

class PlayTimingTest : public GameRunTest {
 protected:
  // One main-loop iteration `microseconds` after the previous one.
  static bool iteration_after(int64_t microseconds) {
    clock += microseconds - FRAME_MICROSECONDS;
    return iteration();
  }
  // A new game at the plunger, the frame step settled at the rate.
  static void start_at_rate(int64_t microseconds) {
    game_start_game();
    for (int i = 0; i < 80; ++i) ASSERT_TRUE(iteration_after(microseconds));
    ASSERT_EQ(game_screen_state, SCREEN_PLAY);
    ASSERT_EQ(rules_lancer_balle, RULES_LAUNCH_AT_PLUNGER) << "the ball waits at the plunger";
  }
  // Seconds of frames at the rate from `start` until `running` no longer holds.
  static double seconds_running(int64_t microseconds, const std::function<void()>& start,
                                const std::function<bool()>& running) {
    start();
    int frames = 0;
    while (running() && frames < 100000) {
      if (!iteration_after(microseconds)) break;
      ++frames;
    }
    return frames * static_cast<double>(microseconds) / 1e6;
  }
};

constexpr int64_t SIXTY_A_SECOND = 16667, TWENTY_A_SECOND = 50000;

TEST_F(PlayTimingTest, EachCountdownLastsItsTicksOf17MsAtTwentyAndAtSixtyFramesASecond) {
  struct Case {
    const char* countdown;
    std::function<void()> start;  // as the game sets it (FRAMES is 60)
    std::function<bool()> running;
    double seconds;  // its ticks x 17 ms
  };
  const Case cases[] = {
      {"ball save (SHOOTAGAIN = 10 x FRAMES)", [] { rules_shootagain = 600; },
       [] { return rules_shootagain > 0; }, 600 * 0.017},
      {"nudge delay (FRAMES x 0.25)", [] { game_nudge_delay = 15; },
       [] { return game_nudge_delay > 0; }, 15 * 0.017},
      {"tilt load falling from 600", [] { game_tilt_counter = 600; },
       [] { return game_tilt_counter > 0; }, 600 * 0.017},
      // Two steps a frame at 60 frames a second: two a tick.
      {"ball hold (FRAMES x 0.5)",
       [] {
         rules_ball_hold = 30;
         rules_ball_hold_x = sim_main_ball.x, rules_ball_hold_y = sim_main_ball.y;
       },
       [] { return rules_ball_hold > 0; }, 15 * 0.017},
      {"rubber kick (FRAMES x 0.5 + 1)", [] { game_kick_delays[GAME_KICK_RECT1] = 31; },
       [] { return game_kick_delays[GAME_KICK_RECT1] > 0; }, 31 * 0.017},
      {"bumper zone lamp (FRAMES x 0.5 + 1)", [] { game_bumper_delays[0] = 31; },
       [] { return game_bumper_delays[0] > 0; }, 31 * 0.017},
      // Ten steps of the wheel, one each 11 ticks, on the player's last ball.
      {"match draw of ten steps",
       [] {
         rules_players[0].balls_per_game = 1;
         rules_shootagain = 0;
         game_ball_lost_flag = 1;
         game_match_steps = 10;
         game_match_ticks = game_match_index = 0;
       },
       [] { return game_match_steps > 0; }, 110 * 0.017},
  };
  run(D3D9_BACKEND_NULL, 320, 256, [&] {
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(iteration());  // attract frames set FRAMES
    ASSERT_EQ(rules_frames, 60.0f);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.countdown);
      double seconds[2] = {};
      const int64_t rates[2] = {TWENTY_A_SECOND, SIXTY_A_SECOND};
      for (int r = 0; r < 2; ++r) {
        start_at_rate(rates[r]);
        ASSERT_FALSE(HasFatalFailure());
        seconds[r] = seconds_running(rates[r], c.start, c.running);
      }
      std::printf("%-38s %6.3f s at 20 frames a second, %6.3f s at 60 (%.3f s of ticks)\n",
                  c.countdown, seconds[0], seconds[1], c.seconds);
      // Within a frame at 20 frames a second and the 2 % a 16.667 ms frame is short of a tick.
      for (double measured : seconds) EXPECT_NEAR(measured, c.seconds, 0.05 + 0.03 * c.seconds);
    }
  });
}

TEST_F(PlayTimingTest, EveryFrameDriverTakesItsFocalLengthFromTheWidthOfA4By3Screen) {
  struct Case {
    int width, height;
    float play, overview, attract;  // 900, 384 and 468 pixels at 1920
  };
  const Case cases[] = {
      {1280, 1024, 600.0f, 256.0f, 312.0f},  // 5:4, narrower than 4:3: its own width
      {2560, 1080, 675.0f, 288.0f, 351.0f},  // 21:9: the 1440 of 4:3
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    run(D3D9_BACKEND_NULL, c.width, c.height, [&] {
      ASSERT_EQ(lib3d_screen_width(), c.width);
      ASSERT_EQ(lib3d_screen_height(), c.height);
      const int table = game_loaded_table;
      const auto focal_after = [&](void (*frame)(int)) {
        lib3d_set_focal_length(0.0f);
        tick();
        frame(table);
        return lib3d_camera().focal_length;
      };
      EXPECT_EQ(focal_after([](int n) { game_run_frame_attract(n); }), c.attract) << "attract";
      EXPECT_EQ(focal_after(game_run_frame_menu), c.play) << "menu frame";
      game_start_game();
      game_camera_view = 0;
      EXPECT_EQ(focal_after(game_run_frame_play), c.play) << "play frame";
      EXPECT_EQ(focal_after(game_run_frame_paused), c.play) << "paused frame";
      game_camera_view = 1;
      EXPECT_EQ(focal_after(game_run_frame_play), c.overview) << "overview";
      game_camera_view = 2;
      EXPECT_EQ(focal_after(game_run_frame_paused), c.overview) << "overview, paused";
    });
  }
}

}  // namespace
