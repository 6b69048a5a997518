// Served balls at the game's real window: on each demo table the launch key is held for a short
// pull, a middling one and a full one, as a player holds it, no flipper is pressed, and each
// ball is counted by where it goes first. Most must come down within a flipper's reach before
// any drain, counted over the tables together.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "game/game.h"
#include "sim/sim.h"
#include "table/scene/table.h"
#include "tests/play/play_session.h"
#include "tests/support/serve_watch.h"
#include "tools/demo_data/table_model.h"

namespace {

// Game time for a served ball to come down.
constexpr double BALL_TIME = 90.0;
// Game time the launch key is held: from a short pull to past the full charge (half a unit of
// charge a 17 ms step, 35 at most).
constexpr double HOLDS[] = {0.35, 0.6, 0.85, 1.1, 1.4};

// One serve: the launch key held for `seconds` of game time from the frame whose key state shows
// it, then the ball followed until it reaches a flipper, passes them, or is back at the plunger.
ServeEnd serve(PlaySession& session, double seconds) {
  if (!session.game_frames_until(play_ball_waits_at_plunger, 10)) return ServeEnd::NOWHERE;
  if (!session.hold_for("Down", cfg_keys[CFG_KEY_LAUNCH], seconds)) return ServeEnd::NOWHERE;
  if (!session.game_frames_until([] { return rules_lancer_balle == RULES_LAUNCH_IN_PLAY; }, 1))
    return ServeEnd::PLUNGER;
  ServeEnd end = ServeEnd::NOWHERE;
  float x_before = sim_main_ball.x;
  session.game_frames_until(
      [&] {
        rules_shootagain = 0;  // no ball save: where the ball goes is the table's doing
        end = serve_end_after_frame(x_before);
        x_before = sim_main_ball.x;
        return end != ServeEnd::NOWHERE;
      },
      BALL_TIME);
  return end;
}

}  // namespace

TEST(PlayServeTest, ServesAtMixedHoldsComeDownToAFlipperOnEveryTable) {
  // The tables' serves are counted together: five serves a table at a real window's pace
  // are too few for a per-table share on a loaded machine, which the headless serve count holds
  // with more serves (none of which may come back onto the plunger); here each table's count is
  // printed, and a ball back on the plunger counts as one that did not reach a flipper.
  int serves = 0, came_down = 0, at_flipper = 0;
  for (int row = 0; row < DEMO_TABLE_COUNT; ++row) {
    SCOPED_TRACE("table row " + std::to_string(row));
    PlaySession session(640, 480);
    if (!session.unavailable().empty()) GTEST_SKIP() << session.unavailable();
    ServeCount count;
    session.run([&] {
      play_start_game_on(session, row);
      ASSERT_FALSE(HasFatalFailure());
      for (double seconds : HOLDS) {
        count.add(static_cast<int>(seconds * 1000), serve(session, seconds));
        serve_again_from_plunger();
      }
    });
    std::printf("table row %d: %s\n", row, count.summary().c_str());
    EXPECT_EQ(count.serves, int(std::size(HOLDS)));
    std::printf("table row %d serves: %s\n", row, count.course.c_str());
    serves += count.serves;
    came_down += count.serves - count.count(ServeEnd::HELD);
    at_flipper += count.count(ServeEnd::FLIPPER);
  }
  std::printf("all tables: %d of %d served balls that came down reached a flipper\n", at_flipper,
              came_down);
  EXPECT_EQ(serves, int(std::size(HOLDS)) * DEMO_TABLE_COUNT);
  EXPECT_GE(5 * at_flipper, 4 * came_down);
}
