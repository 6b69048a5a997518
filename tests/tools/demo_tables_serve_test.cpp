// Every demo table served by the game program without a window, balls launched at mixed plunger
// holds and no flipper ever pressed: each serve is counted by where the ball goes first, a
// flipper's reach or a drain. Most serves must reach a flipper, as on a real table, where the
// launch feeds the playfield and the guides bring a falling ball down to the flippers, and none
// comes back onto the plunger. VELLORAN_SERVE_COUNT serves more balls for a closer figure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

#include "game/game.h"
#include "platform/input_script.h"
#include "sim/sim.h"
#include "table/scene/table.h"
#include "tests/support/address_sanitizer.h"
#include "tests/support/game_run.h"
#include "tests/support/serve_watch.h"
#include "tools/demo_data/table_model.h"

namespace {

constexpr int SERVES = 20;
constexpr int SHORTEST_HOLD = 18;      // frames of 17 ms the launch key is held: a short pull
constexpr int LONGEST_HOLD = 80;       // past the full charge
constexpr int SERVE_FRAMES = 3600;     // a minute for a ball to come down
constexpr float DEMO_MIDDLE = 264.0f;  // between the two main flippers

class DemoTableServeTest : public GameRunTest, public ::testing::WithParamInterface<int> {
 protected:
  // Waits for the ball at the plunger, holds the launch key for `hold` frames, and follows the
  // ball until it touches a flipper, passes them, or is back at the plunger.
  static ServeEnd serve(int hold) {
    for (int f = 0; f < 200 && rules_lancer_balle != RULES_LAUNCH_AT_PLUNGER; ++f) iteration();
    const uint8_t key = static_cast<uint8_t>(cfg_keys[CFG_KEY_LAUNCH]);
    plat_script_key(key, true);
    frames(hold);
    plat_script_key(key, false);
    for (int f = 0; f < 60 && rules_lancer_balle != RULES_LAUNCH_IN_PLAY; ++f) iteration();
    if (rules_lancer_balle != RULES_LAUNCH_IN_PLAY) return ServeEnd::PLUNGER;  // no launch at all
    for (int f = 0; f < SERVE_FRAMES; ++f) {
      // No ball save: where the ball goes is the table's doing.
      rules_shootagain = 0;
      const float x_before = sim_main_ball.x;
      iteration();
      const ServeEnd end = serve_end_after_frame(x_before);
      if (end != ServeEnd::NOWHERE) return end;
    }
    return ServeEnd::NOWHERE;
  }

  ServeCount serve_balls(int number, int serves, uint32_t seed) {
    ServeCount count;
    GameRunTest::run(D3D9_BACKEND_NULL, 800, 640, [&] {
      start_game_on_table(number);
      if (HasFatalFailure()) return;
      rules_seed_random(seed);
      std::mt19937 random(seed);
      for (int i = 0; i < serves; ++i) {
        // The holds run from a short pull to a full one, in a shuffled order.
        const int hold =
            SHORTEST_HOLD + static_cast<int>(random() % (LONGEST_HOLD - SHORTEST_HOLD));
        count.add(hold, serve(hold));
        serve_again_from_plunger();
        frames(2);
      }
    });
    return count;
  }
};

TEST_P(DemoTableServeTest, MostServesAtMixedHoldsReachAFlipperBeforeAnyDrain) {
  const int number = GetParam();
  const char* asked = std::getenv("VELLORAN_SERVE_COUNT");
  const int serves = asked ? std::max(1, std::atoi(asked)) : SERVES;
  const ServeCount count = serve_balls(number, serves, 29u + static_cast<uint32_t>(number));
  std::printf("table %d: %s\n", number, count.summary().c_str());
  // A ball a lock holds went nowhere yet: the count is of the balls that came down.
  const int came_down = count.serves - count.count(ServeEnd::HELD);
  EXPECT_GE(5 * count.count(ServeEnd::FLIPPER), 4 * came_down) << count.course;
  EXPECT_EQ(count.count(ServeEnd::PLUNGER), 0) << "a served ball came back onto the plunger";
}

INSTANTIATE_TEST_SUITE_P(EveryDemoTable, DemoTableServeTest,
                         ::testing::Range(1, DEMO_TABLE_COUNT + 1));

// Flips whenever the ball comes down onto a flipper, as a steady player does.
struct FlipperBot {
  bool left_down = false, right_down = false;
  int hold_left = 0, hold_right = 0;
  int rested = 0;  // frames the ball has lain still on a flipper

  static void press(int key, bool down, bool* state) {
    if (*state == down) return;
    *state = down;
    plat_script_key(static_cast<uint8_t>(key), down);
  }
  void next_frame() {
    const BallRecord& ball = sim_main_ball;
    const bool coming = ball.y > 880 && ball.y < 990 && ball.vy > 0.3f;
    // A ball coming down onto the outer part of a flipper is hit; one near the pivot is let
    // roll on, as flipping there only walls it in against the inlane guide.
    if (coming && ball.x > 176 && ball.x < 266 && hold_left == 0) hold_left = 14;
    if (coming && ball.x >= 262 && ball.x < 352 && hold_right == 0) hold_right = 14;
    // A ball come to rest on a flipper is flipped away after a moment.
    const bool resting = serve_at_a_flipper(ball) && std::fabs(ball.vx) + std::fabs(ball.vy) < 0.5f;
    rested = resting ? rested + 1 : 0;
    if (rested > 40) {
      rested = 0;
      if (ball.x < DEMO_MIDDLE && hold_left == 0) hold_left = 14;
      if (ball.x >= DEMO_MIDDLE && hold_right == 0) hold_right = 14;
    }
    if (hold_left > 0) --hold_left;
    if (hold_right > 0) --hold_right;
    press(cfg_keys[CFG_KEY_LEFT_FLIPPER], hold_left > 4, &left_down);
    press(cfg_keys[CFG_KEY_RIGHT_FLIPPER], hold_right > 4, &right_down);
  }
};

class DemoTableMinuteTest : public DemoTableServeTest {
 protected:
  // A ball at the plunger is launched, the key held from a short pull to past the full charge.
  void launch_at_a_mixed_hold(std::mt19937& random) {
    if (rules_lancer_balle != RULES_LAUNCH_AT_PLUNGER) return;
    const uint8_t key = static_cast<uint8_t>(cfg_keys[CFG_KEY_LAUNCH]);
    plat_script_key(key, true);
    frames(SHORTEST_HOLD + static_cast<int>(random() % (LONGEST_HOLD - SHORTEST_HOLD)));
    plat_script_key(key, false);
  }

  // Table `number` from a fresh start, played by the flipper bot with each served ball launched
  // at a mixed hold, frame by frame for as long as `go_on(played)` holds after a frame; `played`
  // counts the frames with a ball out of the lane. `before_frame` runs ahead of each frame. The
  // game starts afresh, so that its course owes nothing to a table played before it.
  void play_afresh(int number, uint32_t seed, const std::function<void()>& before_frame,
                   const std::function<bool(int)>& go_on) {
    start_afresh();
    GameRunTest::run(D3D9_BACKEND_NULL, 800, 640, [&] {
      start_game_on_table(number);
      if (HasFatalFailure()) return;
      rules_seed_random(seed);
      std::mt19937 random(seed);
      FlipperBot bot;
      int played = 0;
      do {
        launch_at_a_mixed_hold(random);
        before_frame();
        bot.next_frame();
        iteration();
        if (rules_lancer_balle == RULES_LAUNCH_IN_PLAY) ++played;
      } while (go_on(played));
    });
  }

  // The score of a minute of play: a drained ball is served again at once.
  int32_t minute_score(int number, uint32_t seed) {
    int32_t score = 0;
    play_afresh(
        number, seed, [] { rules_players[0].balls_per_game = rules_balls_used + 3; },
        [&](int played) {
          score = rules_score;
          return played < 3600;
        });
    return score;
  }
};

// Every table pays for a minute of play in the same coin: each of its features is worth tens of
// thousands, so that a minute of flipping scores hundreds of thousands on every table, and no
// table pays more than five times what another does. The score of each table is printed, for
// comparing the tables; the first table is played again last, and must score as it did when
// nothing had been played before it.
TEST_F(DemoTableMinuteTest, AMinuteOfFlippingScoresOnEveryTableOfTheSameOrder) {
  std::vector<int32_t> scores;
  for (int number = 1; number <= DEMO_TABLE_COUNT; ++number) {
    const int32_t score = minute_score(number, 41u + static_cast<uint32_t>(number));
    std::printf("table %d: %d in a minute of play\n", number, score);
    EXPECT_GE(score, 100000) << "table " << number;
    scores.push_back(score);
  }
  const auto [lowest, highest] = std::minmax_element(scores.begin(), scores.end());
  EXPECT_LE(*highest, 5 * static_cast<int64_t>(*lowest))
      << "table " << (highest - scores.begin()) + 1 << " pays " << *highest << ", table "
      << (lowest - scores.begin()) + 1 << " " << *lowest;
  EXPECT_EQ(minute_score(1, 42u), scores[0])
      << "the first table's minute depends on what ran before";
}

// A whole game of steady flipping, each served ball launched at a mixed hold: the minutes of play
// it lasted (while a ball was out of the lane) and the balls it took. A game still going after
// the longest wait counts as that long.
struct GameLength {
  double minutes = 0;
  int balls = 0;
  bool over = false;
};

// One game's length is a throw of the dice, a few minutes to a quarter of an hour: the mean is
// taken over a dozen games. The sanitized build, some forty times slower, plays one, and checks
// only that it ends.
#ifdef VELLORAN_ASAN
constexpr int LENGTH_GAMES = 1;
#else
constexpr int LENGTH_GAMES = 12;
#endif
constexpr int LONGEST_GAME_FRAMES = 20 * 3600;  // twenty minutes of play
constexpr double MOST_MEAN_MINUTES = 7.0;

class DemoTableGameLengthTest : public DemoTableMinuteTest {
 protected:
  GameLength play_game(int number, uint32_t seed) {
    GameLength length;
    bool over_seen = false;
    play_afresh(
        number, seed, [] {},
        [&](int played) {
          if (rules_game_over_delay > 0) over_seen = true;
          length.over = over_seen && rules_game_over_delay == 0;
          length.minutes = played / 3600.0;
          length.balls = rules_balls_used - 1;
          return played < LONGEST_GAME_FRAMES && !length.over;
        });
    return length;
  }
};

// A game of three balls lasts minutes of steady flipping on every table: a table whose features
// give balls back so freely that a game runs on for a quarter of an hour or more wears out the
// player who only came for a game. Each game must end within twenty minutes of play, with at
// most six balls, and the games must average at most seven minutes. Under this player the tables'
// games average between two and five minutes.
TEST_P(DemoTableGameLengthTest, AGameOfSteadyFlippingLastsMinutes) {
  const int number = GetParam();
  double minutes = 0;
  for (int game = 0; game < LENGTH_GAMES; ++game) {
    const GameLength length = play_game(number, 100u + 7u * static_cast<uint32_t>(game));
    std::printf("table %d, game %d: %.1f minutes, %d balls\n", number, game, length.minutes,
                length.balls);
    EXPECT_TRUE(length.over) << "game " << game << " still going after " << length.minutes
                             << " minutes, on ball " << length.balls;
    EXPECT_LE(length.balls, 6) << "game " << game;
    minutes += length.minutes;
  }
  if (LENGTH_GAMES > 1) {
    EXPECT_LE(minutes / LENGTH_GAMES, MOST_MEAN_MINUTES);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryDemoTable, DemoTableGameLengthTest,
                         ::testing::Range(1, DEMO_TABLE_COUNT + 1));

}  // namespace
