// A whole game without a window: a fixture table with an open drain and a scripted table's rules,
// the serve and the plunger, flippers pressed by a seeded input pattern, one rules tick per 17 ms
// frame, balls draining, players taking turns, until the game-over delay runs out. The drain, the
// serve and the plunger are the play frame's own; the rest of the frame below is the physics and
// the rules ticks of the play frame, without its drawing, kicks or match draw, so that it guards
// the physics and rules on a table of their own. The seeded session on the demo table, through
// the whole play frame and scene on the headless device, is game_session_test.
#include <random>
#include <vector>

#include "game/config/cfg_settings.h"
#include "game/frames/game_play.h"
#include "game/frames/game_play_ball.h"
#include "game/game.h"
#include "game/shell/win_keyboard.h"
#include "sim/sim.h"
#include "tests/sim/headless_game_fixture.h"
#include "tests/support/course_hash.h"

namespace {

using headless_game::ROW;

constexpr int FRAME_LIMIT = 200000;

struct GameRecord : CourseHash {
  int frames = 0;
  bool game_over = false;
  std::vector<int> counted_ends;  // the player whose ball was counted, per counted ball end
  int uncounted_ends = 0;
  int player_scores[RULES_PLAYER_COUNT] = {};
};

// Which flippers are held: each side keeps its state for a random run of frames.
struct FlipperInput {
  std::mt19937 random;
  int left_frames = 0, right_frames = 0;
  bool left = false, right = false;
  int plunger_frames = 0;

  explicit FlipperInput(uint32_t seed) : random(seed) {}
  void next_frame() {
    if (--left_frames <= 0) left = random() % 3 == 0, left_frames = 1 + random() % 20;
    if (--right_frames <= 0) right = random() % 3 == 0, right_frames = 1 + random() % 20;
  }
  int plunger_pull() { return 20 + static_cast<int>(random() % 60); }
};

class HeadlessGameTest : public HeadlessGameFixture {
 protected:
  void SetUp() override {
    game_reset_state();
    HeadlessGameFixture::SetUp();
  }
  void TearDown() override {
    HeadlessGameFixture::TearDown();
    game_reset_state();
  }

  // The plunger key is held for a random run of frames from each serve, then let go.
  static void hold_plunger(FlipperInput& input) {
    if (rules_lancer_balle == RULES_LAUNCH_SERVE) input.plunger_frames = input.plunger_pull();
    // The plunger reads its key only while a ball waits on it and no game-over delay runs.
    const bool read = rules_lancer_balle != RULES_LAUNCH_IN_PLAY && rules_game_over_delay == 0;
    const bool held = read && input.plunger_frames > 0;
    if (held) --input.plunger_frames;
    game_key_state[cfg_keys[CFG_KEY_LAUNCH]] = held ? 1 : 0;
  }

  // One 17 ms frame of play; false once the game-over delay has run out.
  static bool play_frame(FlipperInput& input, GameRecord& record) {
    input.next_frame();
    sim_flipper_left_speed = input.left ? 0.1f : -0.1f;
    sim_flipper_right_speed = input.right ? 0.1f : -0.1f;
    game_drain_balls(ROW);
    if (rules_translation == RULES_TRANSLATION_NONE && !game_ball_lost_flag) {
      if (rules_lancer_multibilles == 0)
        sim_run_ball_frame(&sim_main_ball, ROW);
      else
        sim_run_multiball_frame(ROW);
    }
    if (rules_shootagain > 0) --rules_shootagain;
    if (game_ball_lost_flag == 1) end_ball(record);
    if (rules_ball_hold == 0) {
      rules_run_tick(ROW);
    } else {
      --rules_ball_hold;
      sim_main_ball.x = rules_ball_hold_x, sim_main_ball.y = rules_ball_hold_y;
    }
    rules_translation = RULES_TRANSLATION_NONE;  // no camera to wait for
    hold_plunger(input);
    game_serve_and_plunger(ROW, 1.0f);
    rules_rampe = 0;
    dmd_compose_line();
    record.mix(sim_main_ball.x), record.mix(sim_main_ball.y), record.mix(sim_main_ball.z);
    record.mix(sim_main_ball.vx), record.mix(sim_main_ball.vy);
    record.mix(rules_score), record.mix(rules_incscore), record.mix(rules_current_player);
    record.mix(rules_balls_used), record.mix(rules_lancer_balle);
    record.mix(rules_lights), record.mix(rules_cibles);
    if (rules_game_over_delay > 0) {
      if (rules_game_over_delay == 1) return false;
      --rules_game_over_delay;
    }
    return true;
  }

  // The end of a ball without the play frame's match draw, which would spend random draws.
  static void end_ball(GameRecord& record) {
    if (rules_shootagain != 0)
      ++record.uncounted_ends;
    else
      record.counted_ends.push_back(rules_current_player);
    rules_end_ball(ROW);
  }

  GameRecord play_game(uint32_t seed, int players) {
    start_game(seed, players);
    FlipperInput input(seed);
    GameRecord record;
    while (record.frames < FRAME_LIMIT) {
      ++record.frames;
      if (!play_frame(input, record)) {
        record.game_over = true;
        break;
      }
    }
    for (int p = 0; p < players; ++p) record.player_scores[p] = rules_players[p].score;
    return record;
  }
};

}  // namespace

TEST_F(HeadlessGameTest, TwoPlayersTakeTurnsUntilGameOver) {
  const GameRecord game = play_game(7, 2);
  ASSERT_TRUE(game.game_over) << game.frames << " frames, " << game.counted_ends.size()
                              << " balls counted";
  EXPECT_EQ(game.counted_ends, (std::vector<int>{0, 1, 0, 1, 0, 1}));
  for (int p = 0; p < 2; ++p) EXPECT_EQ(rules_players[p].balls_used, 4) << p;
  EXPECT_GT(game.player_scores[0] + game.player_scores[1], 0);
}

TEST_F(HeadlessGameTest, TheSameSeedPlaysTheSameGame) {
  const GameRecord first = play_game(11, 2);
  const GameRecord second = play_game(11, 2);
  ASSERT_TRUE(first.game_over);
  EXPECT_EQ(first.value, second.value);
  EXPECT_EQ(first.frames, second.frames);
  EXPECT_EQ(first.counted_ends, second.counted_ends);
  EXPECT_EQ(first.player_scores[0], second.player_scores[0]);
  EXPECT_EQ(first.player_scores[1], second.player_scores[1]);
  // The input shapes the game: another seed plays another one.
  EXPECT_NE(play_game(12, 2).value, first.value);
}

// The course of one seeded game, frame by frame, as recorded: the rules and the simulation must
// compute the same ball, scores, lights and targets on every frame, in every build kind (the
// optimised and the sanitizer build with gcc, the clang build). The plunger rests the ball on
// itself, sunk by its charge, and the launch starts from there.
TEST_F(HeadlessGameTest, ASeededGameFollowsItsRecordedCourse) {
  constexpr int kFrames = 32335;
  constexpr uint64_t kHash = 0xd113d926708db223ull;
  const GameRecord game = play_game(7, 2);
  ASSERT_TRUE(game.game_over);
  EXPECT_EQ(game.frames, kFrames);
  EXPECT_EQ(game.value, kHash);
}
