// A whole game without a window: a fixture table with an open drain and a scripted table's rules,
// flippers and plunger pressed by a seeded input pattern, frames of 17 ms on a scripted clock,
// balls draining, players taking turns, until the game-over delay runs out. Each frame is the
// play frame without its drawing: its time, its view (the camera, which ends the camera moves
// the game asks for) and the game's own step, kicks, match draw and all, so that it guards the
// physics and rules on a table of their own. The seeded session on the demo table, through the
// whole play frame and scene on the headless device, is game_session_test.
#include <random>
#include <vector>

#include "game/config/cfg_settings.h"
#include "game/frames/game_play.h"
#include "game/frames/game_step.h"
#include "game/game.h"
#include "game/loop/game_frame.h"
#include "game/shell/win_keyboard.h"
#include "sim/sim.h"
#include "tests/sim/headless_game_fixture.h"
#include "tests/support/course_hash.h"

namespace {

using headless_game::ROW;

constexpr int FRAME_LIMIT = 200000;
constexpr int64_t FRAME_MICROSECONDS = 17000;

int64_t clock_microseconds = 0;
BOOL scripted_counter(LARGE_INTEGER* count) {
  count->QuadPart = clock_microseconds;
  return TRUE;
}
BOOL scripted_frequency(LARGE_INTEGER* frequency) {
  frequency->QuadPart = 1000000;
  return TRUE;
}

struct GameRecord : CourseHash {
  inline static GameRecord* current = nullptr;  // the game whose ball ends are being counted
  int player_before_frame = 0;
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
  bool waiting = false;  // a ball waits on the plunger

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

  // Every end of a ball redraws the lamps: the game records it there, counted (with the player
  // whose ball it was) or given back by a ball save.
  static void count_ball_end() {
    GameRecord& record = *GameRecord::current;
    if (rules_shootagain != 0)
      ++record.uncounted_ends;
    else
      record.counted_ends.push_back(record.player_before_frame);
  }

  // The flipper keys held as the input says; the plunger key held for a random run of frames
  // from each serve, then let go.
  static void press_keys(FlipperInput& input) {
    input.next_frame();
    game_key_state[cfg_keys[CFG_KEY_LEFT_FLIPPER]] = input.left ? 1 : 0;
    game_key_state[cfg_keys[CFG_KEY_RIGHT_FLIPPER]] = input.right ? 1 : 0;
    const bool waiting = rules_lancer_balle != RULES_LAUNCH_IN_PLAY;
    if (waiting && !input.waiting) input.plunger_frames = input.plunger_pull();
    input.waiting = waiting;
    // The plunger reads its key only while a ball waits on it and no game-over delay runs.
    const bool held = waiting && rules_game_over_delay == 0 && input.plunger_frames > 0;
    if (held) --input.plunger_frames;
    game_key_state[cfg_keys[CFG_KEY_LAUNCH]] = held ? 1 : 0;
  }

  // One 17 ms frame of play; false once the game-over delay has run out.
  static bool play_frame(FlipperInput& input, GameRecord& record) {
    press_keys(input);
    clock_microseconds += FRAME_MICROSECONDS;
    record.player_before_frame = rules_current_player;
    const GameFrameTime time = game_time_frame();
    game_play_view(time.step);
    game_step(GAME_STEP_PLAY, ROW, time);
    dmd_compose_line();
    record.mix(sim_main_ball.x), record.mix(sim_main_ball.y), record.mix(sim_main_ball.z);
    record.mix(sim_main_ball.vx), record.mix(sim_main_ball.vy);
    record.mix(rules_score), record.mix(rules_incscore), record.mix(rules_current_player);
    record.mix(rules_balls_used), record.mix(rules_lancer_balle);
    record.mix(rules_lights), record.mix(rules_cibles);
    // The main loop hands over to the game-over screen when the delay reaches 1.
    return rules_game_over_delay != 1;
  }

  // Each game starts from a fresh program (kicks, match draw, camera, frame timing).
  GameRecord play_game(uint32_t seed, int players) {
    game_reset_state();
    game_read_counter = scripted_counter;
    game_read_frequency = scripted_frequency;
    start_game(seed, players);
    game_restart_timer();
    game_tick_accumulator = 1.0f;  // as the menu's frames of 17 ms leave it: a tick a frame
    FlipperInput input(seed);
    GameRecord record;
    GameRecord::current = &record;
    sim_imports.lamp_update_frame = count_ball_end;
    while (record.frames < FRAME_LIMIT) {
      ++record.frames;
      if (!play_frame(input, record)) {
        record.game_over = true;
        break;
      }
    }
    sim_imports.lamp_update_frame = nullptr;
    GameRecord::current = nullptr;
    for (int p = 0; p < players; ++p) record.player_scores[p] = rules_players[p].score;
    return record;
  }
};

}  // namespace

// The players take their three balls in turn; a match draw won on a player's last ball gives that
// player the next ball, until a draw is lost. In this game the second player wins four draws.
TEST_F(HeadlessGameTest, TwoPlayersTakeTurnsUntilGameOver) {
  const GameRecord game = play_game(7, 2);
  ASSERT_TRUE(game.game_over) << game.frames << " frames, " << game.counted_ends.size()
                              << " balls counted";
  EXPECT_EQ(game.counted_ends, (std::vector<int>{0, 1, 0, 1, 0, 1, 1, 1, 1, 1}));
  const int balls[2] = {3, 7};
  for (int p = 0; p < 2; ++p) {
    EXPECT_EQ(rules_players[p].balls_per_game, balls[p]) << p;
    EXPECT_EQ(rules_players[p].balls_used, balls[p] + 1) << p;
  }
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
  constexpr int kFrames = 77556;
  constexpr uint64_t kHash = 0xdfc20620abd51a04ull;
  const GameRecord game = play_game(7, 2);
  ASSERT_TRUE(game.game_over);
  EXPECT_EQ(game.frames, kFrames);
  EXPECT_EQ(game.value, kHash);
}
