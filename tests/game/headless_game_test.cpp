// A whole game without a window: a fixture table with an open drain and a scripted table's rules,
// flippers and plunger pressed by a seeded input pattern, frames of 17 ms on a scripted clock,
// balls draining, players taking turns, until the game-over delay runs out. Each frame is the
// play frame without its drawing: its time, its view (the camera, which ends the camera moves
// the game asks for) and the game's own step, kicks, match draw and all, so that it guards the
// physics and rules on a table of their own. The seeded session on the demo table, through the
// whole play frame and scene on the headless device, is game_session_test. The same frames also
// play out moments of a ball: a ball lost while the rules count captured balls, and the launch
// key during the last ball's match draw.
#include <random>
#include <string>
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
    // A ball waits on the plunger as the player sees one: a lost ball is not drawn, so none
    // waits through the last ball's match draw, and a ball the draw wins is a new serve.
    const bool waiting = rules_lancer_balle != RULES_LAUNCH_IN_PLAY && game_ball_lost_flag == 0;
    if (waiting && !input.waiting) input.plunger_frames = input.plunger_pull();
    input.waiting = waiting;
    // The plunger reads its key only while a ball waits on it and no game-over delay runs.
    const bool held = waiting && rules_game_over_delay == 0 && input.plunger_frames > 0;
    if (held) --input.plunger_frames;
    game_key_state[cfg_keys[CFG_KEY_LAUNCH]] = held ? 1 : 0;
  }

  // One 17 ms play frame without its drawing: its time, its view and the game's step.
  static void step_frame() {
    clock_microseconds += FRAME_MICROSECONDS;
    const GameFrameTime time = game_time_frame();
    game_play_view(time.step);
    game_step(GAME_STEP_PLAY, ROW, time);
  }

  // One 17 ms frame of play; false once the game-over delay has run out.
  static bool play_frame(FlipperInput& input, GameRecord& record) {
    press_keys(input);
    record.player_before_frame = rules_current_player;
    step_frame();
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
  void begin_game(uint32_t seed, int players, const std::string& rules = headless_game::kRules) {
    game_reset_state();
    game_read_counter = scripted_counter;
    game_read_frequency = scripted_frequency;
    start_game(seed, players, rules);
    game_restart_timer();
    game_tick_accumulator = 1.0f;  // as the menu's frames of 17 ms leave it: a tick a frame
  }

  GameRecord play_game(uint32_t seed, int players) {
    begin_game(seed, players);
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
// player one ball more, until a draw is lost. In this game each player wins the draw of the third
// ball and loses that of the fourth.
TEST_F(HeadlessGameTest, TwoPlayersTakeTurnsUntilGameOver) {
  const GameRecord game = play_game(7, 2);
  ASSERT_TRUE(game.game_over) << game.frames << " frames, " << game.counted_ends.size()
                              << " balls counted";
  EXPECT_EQ(game.counted_ends, (std::vector<int>{0, 1, 0, 1, 0, 1, 0, 1}));
  const int balls[2] = {4, 4};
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
  constexpr int kFrames = 44695;
  constexpr uint64_t kHash = 0x292669707bd42e10ull;
  const GameRecord game = play_game(7, 2);
  ASSERT_TRUE(game.game_over);
  EXPECT_EQ(game.frames, kFrames);
  EXPECT_EQ(game.value, kHash);
}

// A ball lost while the rules count captured balls that no lock holds: the frame asks the rules
// to put them in play (SET_MULTIBILLES). Rules that answer, with a multiball or by serving a
// captured ball, go on with the ball uncounted; rules that never read the request let their tick
// pass, and the ball ends as any lost ball does instead of the game waiting for ever on a ball
// that falls off the table.
TEST_F(HeadlessGameTest, ALostBallEndsUnlessTheRulesPutItsCapturedBallsInPlay) {
  const std::string rules = headless_game::kRules;
  // The answer goes at the end of LOOP, before the braces that close it and the program.
  const auto answering = [&](const std::string& answer) {
    return rules.substr(0, rules.size() - 4) + "if(SET_MULTIBILLES==1)\n{\n" + answer + "}\n}\n}\n";
  };
  const struct Case {
    const char* name;
    std::string rules;
    bool ball_ends, multiball;
  } cases[] = {
      {"rules that never read the request", rules, true, false},
      {"rules that start the multiball",
       answering("SET_MULTIBILLES=0;\nBALLE.x=288;\nBALLE.y=400;\nNBREDEBILLESENJEU=1;\nLANCER_"
                 "MULTIBILLES=1;\n"),
       false, true},
      {"rules that serve a captured ball",
       answering("SET_MULTIBILLES=0;\nNBREDEBILLESCAPTUREES=NBREDEBILLESCAPTUREES-1;\n"
                 "LANCER_BALLE=1;\n"),
       false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    begin_game(7, 1, c.rules);
    step_frame();  // the serve
    rules_lancer_balle = RULES_LAUNCH_IN_PLAY;
    rules_la_balle_suit_trajec = -1;
    sim_main_ball.x = 288, sim_main_ball.y = 1045, sim_main_ball.vx = 0, sim_main_ball.vy = 2;
    rules_nbredebillescapturees = 1;
    for (int i = 0; i < 5; ++i) step_frame();
    EXPECT_EQ(rules_balls_used, c.ball_ends ? 2 : 1);
    EXPECT_EQ(rules_nbredebillescapturees, 0);
    EXPECT_EQ(game_ball_lost_flag, 0);
    EXPECT_EQ(rules_lancer_multibilles, c.multiball ? -1 : 0);
    EXPECT_EQ(rules_lancer_balle, c.multiball ? RULES_LAUNCH_IN_PLAY : RULES_LAUNCH_AT_PLUNGER);
  }
}

// Through the last ball's match draw the ball stands on the plunger while the wheel turns; the
// launch key pulled and let go again and again launches nothing. The draw runs to its end and
// the ball counts.
TEST_F(HeadlessGameTest, TheLaunchKeyDuringTheLastBallsMatchDrawLaunchesNothing) {
  begin_game(7, 1);
  step_frame();  // the serve
  rules_balls_used = 3;
  rules_lancer_balle = RULES_LAUNCH_IN_PLAY;
  rules_la_balle_suit_trajec = -1;
  sim_main_ball.x = 288, sim_main_ball.y = 1045, sim_main_ball.vx = 0, sim_main_ball.vy = 2;
  bool drawing = false, launched = false;
  for (int frame = 0; frame < 600; ++frame) {
    game_key_state[cfg_keys[CFG_KEY_LAUNCH]] = frame % 40 < 30 ? 1 : 0;
    const bool on_plunger = rules_lancer_balle != RULES_LAUNCH_IN_PLAY;
    step_frame();
    if (drawing && game_match_steps == -1) break;
    drawing = game_match_steps > 0;
    launched |= drawing && on_plunger && rules_lancer_balle == RULES_LAUNCH_IN_PLAY;
  }
  ASSERT_TRUE(drawing || game_match_steps == -1);
  EXPECT_FALSE(launched);
  EXPECT_EQ(game_match_steps, -1) << "the draw stopped halfway";
  EXPECT_EQ(game_match_blink, 100);
  EXPECT_EQ(rules_balls_used, 4);
  EXPECT_EQ(rules_game_over_delay > 0, rules_players[0].balls_per_game == 3);
}
