// A player at the game's real window at other frame rates and screen shapes: the ball save lasts
// as long on a game loop slowed to a slow renderer's pace as on a fast one, and on wide screens
// both flippers and the score display stand inside the picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/lib3d.h"
#include "game/game.h"
#include "sim/sim.h"
#include "table/scene/table.h"
#include "tests/play/play_session.h"

namespace {

constexpr int SCAN_LEFT_FLIPPER = 31;   // S
constexpr int SCAN_RIGHT_FLIPPER = 38;  // L
// Game time: for the next ball at the plunger, and for a ball save of about ten seconds to run out.
constexpr double NEXT_BALL_TIME = 60.0;
constexpr double BALL_SAVE_TIME = 30.0;

struct BallSave {
  double seconds = 0;  // from the launch to the end of the save
  // The same less what frames beyond three 17 ms steps took: a stall (a loaded machine, a
  // sanitizer build) hands the game only three steps, and the game slows rather than jump.
  double seconds_given = 0;
  double frames_per_second = 0;
};

// The plunger pulled and let go; the ball save is timed on the real clock from the frame of the
// launch to the frame it runs out. A ball lost meanwhile is served again, the save still running.
BallSave time_ball_save(PlaySession& session) {
  double started = -1, ended = -1, given = 0, last = session.seconds_run();
  int frames_at_start = 0, frames_at_end = 0;
  session.watch_frames([&] {
    const double now = session.seconds_run();
    if (started >= 0 && ended < 0) given += std::min(now - last, 3 * 0.017);
    last = now;
    if (started < 0 && rules_shootagain > 0) {
      started = session.seconds_run();
      frames_at_start = session.frames_run();
    } else if (started >= 0 && ended < 0 && rules_shootagain == 0) {
      ended = session.seconds_run();
      frames_at_end = session.frames_run();
    }
  });
  for (int shot = 0; shot < 4 && started < 0; ++shot) {
    if (!session.game_frames_until(play_ball_waits_at_plunger, NEXT_BALL_TIME)) break;
    session.hold_for("Down", cfg_keys[CFG_KEY_LAUNCH], 0.8);
    session.game_frames_until([&] { return started >= 0; }, 5);
  }
  session.game_frames_until([&] { return ended >= 0; }, BALL_SAVE_TIME);
  session.watch_frames(nullptr);
  BallSave save;
  if (started < 0 || ended < 0) return save;
  save.seconds = ended - started;
  save.seconds_given = given;
  save.frames_per_second = (frames_at_end - frames_at_start) / save.seconds;
  return save;
}

}  // namespace

// A ball save timed at the loop's own pace and on a loop slowed to 25 frames a second (a frame
// of 40 ms, inside the three 17 ms steps a frame may hand the game) lasts its 600 ticks of 17 ms,
// about ten seconds, either way. A loaded machine whose own pace is already below 25 frames a
// second is slowed further, to two thirds of its pace: its frames then pass the three steps, and
// the time given less stalls is what must agree.
TEST(PlayTimingTest, TheBallSaveLastsAsLongOnASlowedGameLoopAsOnAFastOne) {
  PlaySession session(640, 480);
  if (!session.unavailable().empty()) GTEST_SKIP() << session.unavailable();
  session.run([&] {
    play_start_game_on(session, 0);
    ASSERT_FALSE(HasFatalFailure());
    rules_players[0].balls_per_game = 10;  // no game over while the saves run
    const BallSave fast = time_ball_save(session);
    // The ball that is out now is drained, and the next one served.
    rules_shootagain = 0;
    session.game_frames_until(
        [] {
          if (rules_lancer_balle == RULES_LAUNCH_IN_PLAY)
            sim_main_ball.x = 300, sim_main_ball.y = 1045;
          return play_ball_waits_at_plunger();
        },
        NEXT_BALL_TIME);
    session.set_frame_period(std::max(0.040, 1.5 / std::max(fast.frames_per_second, 1.0)));
    const BallSave slow = time_ball_save(session);
    session.set_frame_period(0);
    std::printf(
        "ball save: %.2f s (%.2f s less stalls) at %.1f frames a second, %.2f s (%.2f s) "
        "at %.1f\n",
        fast.seconds, fast.seconds_given, fast.frames_per_second, slow.seconds, slow.seconds_given,
        slow.frames_per_second);
    ASSERT_GT(fast.seconds, 0.0) << "no ball save was timed on the fast loop";
    ASSERT_GT(slow.seconds, 0.0) << "no ball save was timed on the slowed loop";
    EXPECT_LT(slow.frames_per_second, 0.8 * fast.frames_per_second)
        << "the slowed loop was not slower";
    EXPECT_NEAR(slow.seconds_given, fast.seconds_given, 0.1 * fast.seconds_given);
    EXPECT_NEAR(fast.seconds_given, 10.2, 1.0);
  });
}

namespace {

// The rectangle of the pixels that change from `a` to `b` and back to `c` (one frame each: a lamp
// blinking between two of them does not count), and how many they are.
struct Changed {
  int count = 0;
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  bool inside(int width, int height, int margin) const {
    return count > 0 && x0 >= margin && y0 >= margin && x1 < width - margin && y1 < height - margin;
  }
};
Changed changed_there_and_back(const Picture& a, const Picture& b, const Picture& c) {
  Changed changed;
  if (a.rgba.size() != b.rgba.size() || b.rgba.size() != c.rgba.size()) return changed;
  const auto apart = [](const Picture& p, const Picture& q, size_t at) {
    int largest = 0;
    for (size_t k = 0; k < 3; ++k)
      largest = std::max(largest, std::abs(int(p.rgba[at + k]) - int(q.rgba[at + k])));
    return largest > 48;
  };
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const size_t at = (static_cast<size_t>(y) * a.width + x) * 4;
      if (!apart(a, b, at) || !apart(b, c, at)) continue;
      ++changed.count;
      changed.x0 = std::min(changed.x0, x), changed.x1 = std::max(changed.x1, x);
      changed.y0 = std::min(changed.y0, y), changed.y1 = std::max(changed.y1, y);
    }
  return changed;
}

void print_changed(const char* what, const Changed& changed) {
  std::printf("%s: %d pixels in (%d, %d)-(%d, %d)\n", what, changed.count, changed.x0, changed.y0,
              changed.x1, changed.y1);
}

// A flipper swung up and let go: the pixels its swing changes.
Changed flipper_swing(PlaySession& session, const char* key, int scan, const float* position) {
  const Picture rest = session.screenshot();
  EXPECT_TRUE(session.hold(key, scan));
  EXPECT_TRUE(session.game_frames_until([&] { return *position >= 1.99f; }, 10));
  const Picture up = session.screenshot();
  EXPECT_TRUE(session.release(key, scan));
  EXPECT_TRUE(session.game_frames_until([&] { return *position <= 0.0f; }, 10));
  return changed_there_and_back(rest, up, session.screenshot());
}

// Both flippers and the score display inside the picture of a wide screen in play: each flipper's
// swing, and the tilt text on the display, change pixels well inside the picture.
void expect_table_fits(int width, int height) {
  PlaySession session(width, height);
  if (!session.unavailable().empty()) GTEST_SKIP() << session.unavailable();
  session.run([&] {
    play_start_game_on(session, 0);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ASSERT_EQ(lib3d_screen_width(), width);
    ASSERT_EQ(lib3d_screen_height(), height);
    const Changed left = flipper_swing(session, "s", SCAN_LEFT_FLIPPER, &sim_flipper_left_position);
    const Changed right =
        flipper_swing(session, "l", SCAN_RIGHT_FLIPPER, &sim_flipper_right_position);
    // The display's text changes to the tilt text and back. A frame's picture shows the display
    // the frame before composed (the dots are uploaded after the screenshot), hence a frame more.
    const Picture score = session.screenshot();
    game_tilted = 1;
    session.frame();
    const Picture tilt = session.screenshot();
    game_tilted = 0;
    session.frame();
    const Changed display = changed_there_and_back(score, tilt, session.screenshot());
    print_changed("left flipper", left);
    print_changed("right flipper", right);
    print_changed("score display", display);
    // A flipper's swing moves some thousands of pixels at these sizes, the tilt text some
    // hundreds; each must stand a hundredth of the height clear of every edge.
    const int margin = height / 100;
    EXPECT_GT(left.count, 1000);
    EXPECT_TRUE(left.inside(width, height, margin)) << "the left flipper is cut by the edge";
    EXPECT_GT(right.count, 1000);
    EXPECT_TRUE(right.inside(width, height, margin)) << "the right flipper is cut by the edge";
    EXPECT_LT(left.x0, right.x0) << "the left flipper stands left of the right one";
    EXPECT_GT(display.count, 100);
    EXPECT_TRUE(display.inside(width, height, margin)) << "the score display is cut by the edge";
    EXPECT_LT(display.y1, left.y0) << "the display stands above the flippers";
  });
}

}  // namespace

TEST(PlayTimingTest, AtSixteenByNineTheFlippersAndTheScoreDisplayStandInsideThePicture) {
  expect_table_fits(1920, 1080);
}

TEST(PlayTimingTest, AtTwentyOneByNineTheFlippersAndTheScoreDisplayStandInsideThePicture) {
  expect_table_fits(2560, 1080);
}
