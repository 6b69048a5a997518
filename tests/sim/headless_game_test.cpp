// A whole game without a window: a fixture table with an open drain and a scripted table's rules,
// the serve and the plunger, flippers pressed by a seeded input pattern, one rules tick per 17 ms
// frame, balls draining, players taking turns, until the game-over delay runs out. The frame
// below does what the play frame does for the simulation, and nothing of its drawing: it guards
// the physics and rules on a table of their own. The game's seeded session on the demo table,
// through the real play frame and scene on the headless device, is in tests/game.
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "script/script.h"
#include "sim/internal/dmd_display.h"
#include "sim/internal/rules_builtins.h"
#include "sim/internal/rules_reset.h"
#include "sim/internal/rules_state.h"
#include "sim/internal/rules_tick.h"
#include "sim/rules_host.h"
#include "tests/sim/physics_fixture.h"
#include "tools/writers/panel_font_writer.h"

namespace {

constexpr int ROW = 1;  // the fixture imports make every row the scripted table 5
constexpr int PROGRAM_SLOT = 5;
constexpr int FRAME_LIMIT = 200000;

// Targets in the bumper area score and show a message; bumpers and flipper presses score a
// little. The script stands its own targets again at every reset.
const char* const kRules =
    "PROG\n{\nint HIT;\n"
    "void OPEN()\n{\nCIBLES[0]=1;\nCIBLES[1]=1;\n}\n"
    "void LOOP()\n{\n"
    "HIT=TESTE_CIBLES(0,BALLE.x,BALLE.y);\n"
    "if(HIT==1)\n{\nINCSCORE+=5000;\nMSG(0,5000,\"TARGET\");\n}\n"
    "HIT=TESTE_CIBLES(1,BALLE.x,BALLE.y);\n"
    "if(HIT==1)\n{\nINCSCORE+=5000;\n}\n"
    "if(COLLISIONBUMPER==1)\n{\nINCSCORE+=100;\n}\n"
    "if(FLIPPERGAUCHE==1)\n{\nINCSCORE+=10;\n}\n"
    "if(FLIPPERDROIT==1)\n{\nINCSCORE+=10;\n}\n"
    "}\n}\n";

// The physics fixture table with its floor opened between the flippers, so balls drain.
FixtureTable drain_table() {
  FixtureTable t = fixture_soak_table();
  fixture_fill_rect(t.codes, 0, 1030, SIM_MAP_WIDTH, SIM_MAP_HEIGHT, SIM_CODE_WALL);
  fixture_fill_rect(t.codes, 150, 1000, 426, SIM_MAP_HEIGHT, SIM_CODE_FREE);
  // The launch lane bends left at the top, so a launched ball leaves it into the playfield.
  t.config.paths[0] = fixture_polyline({545, 800, 545, 160, 500, 70, 400, 45});
  t.config.targets[0].x = 250, t.config.targets[0].y = 420;
  t.config.targets[1].x = 330, t.config.targets[1].y = 420;
  return t;
}

struct GameRecord {
  uint64_t hash = 14695981039346656037ull;
  int frames = 0;
  bool game_over = false;
  std::vector<int> counted_ends;  // the player whose ball was counted, per counted ball end
  int uncounted_ends = 0;
  int player_scores[RULES_PLAYER_COUNT] = {};

  template <typename T>
  void mix(const T& value) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
    for (size_t i = 0; i < sizeof value; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
  }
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

class HeadlessGameTest : public PhysicsTest {
 protected:
  FixtureTable table = drain_table();

  void SetUp() override {
    PhysicsTest::SetUp();
    rules_install_host_tables();
    fixture_write_file(file("panel.raw"), panel_font_synthetic());
    ASSERT_TRUE(dmd_load_font_file(file("panel.raw").c_str()));
  }
  void TearDown() override {
    scr_reset_state();
    PhysicsTest::TearDown();
  }

  void load_rules() {
    std::string text;
    for (const char* c = kRules; *c; ++c)
      text += *c == '\n' ? std::string("\r\n") : std::string(1, *c);
    ASSERT_TRUE(
        fixture_write_file(file("code.txt"), std::vector<uint8_t>(text.begin(), text.end())));
    scr_free_program(&scr_programs[PROGRAM_SLOT]);
    scr_current_program = &scr_programs[PROGRAM_SLOT];
    scr_load_source(file("code.txt").c_str());
    ASSERT_TRUE(scr_link_program(scr_current_program));
  }

  // Everything a game starts from, as the table loader and the new-game screen leave it.
  void start_game(uint32_t seed, int players) {
    reset_flippers();
    reset_config();
    reset_balls();
    install_table(table);
    load_rules();
    rules_seed_random(seed);
    rules_frames = 60.0f;
    for (int32_t& light : rules_lights) light = 0;
    for (int32_t& target : rules_cibles) target = 0;
    rules_incscore = rules_shootagain = rules_translation = rules_ball_hold = 0;
    rules_extraball = rules_lancer_multibilles = rules_nbredebillescapturees = 0;
    rules_lock_count = rules_release_countdown = 0;
    rules_blink_counter = rules_blink_counter2 = 0;
    rules_multiplier_message_ticks = rules_extraball_message_ticks = 0;
    game_ball_end_countdown = game_tilted = 0;
    rules_player_count = players;
    rules_current_player = 0;
    for (PlayerRecord& record : rules_players) record = {1, 0, 3, "PLAYER", 0, 0};
    rules_score = 0;
    rules_balls_used = 1;
    rules_bonus_level = rules_spare = 0;
    rules_game_over_delay = 0;
    rules_reset_game(ROW);
    rules_reset_ball();
  }

  static bool drained(const BallRecord& ball) { return ball.y > 1040 && ball.x < 500; }

  // The serve: a new ball waits at the start of the launch lane; the plunger is pulled for a
  // while, then let go, and the ball follows the launch lane with a ball save running.
  static void serve_and_plunge(FlipperInput& input) {
    const float px = sim_paths[0][0].x0, py = sim_paths[0][0].y0;
    if (rules_lancer_balle == 1) {
      rules_bille_lancee = 0;
      sim_main_ball.vx = sim_main_ball.vy = 0.0f;
      sim_main_ball.z = 0;
      sim_main_ball.x = px, sim_main_ball.y = py;
      rules_lancer_balle = 2;
      rules_vitesse = 0.0f;
      input.plunger_frames = input.plunger_pull();
    }
    if (rules_lancer_balle == 0 || rules_game_over_delay != 0) return;
    if (input.plunger_frames > 0) {
      --input.plunger_frames;
      rules_vitesse = std::min(rules_vitesse + 0.5f, 35.0f);
      rules_la_balle_suit_trajec = -1;
      sim_main_ball.x = px, sim_main_ball.y = py + rules_vitesse / 3;
    } else if (rules_vitesse > 0) {
      sim_ramp_position = 0.0f;
      sim_ramp_direction = 1.0f;
      rules_lancer_balle = 0;
      rules_la_balle_suit_trajec = 0;
      rules_shootagain = static_cast<int32_t>(10 * rules_frames);
    }
  }

  // One 17 ms frame of play; false once the game-over delay has run out.
  static bool play_frame(FlipperInput& input, GameRecord& record) {
    input.next_frame();
    sim_flipper_left_speed = input.left ? 0.1f : -0.1f;
    sim_flipper_right_speed = input.right ? 0.1f : -0.1f;
    if (rules_lancer_multibilles == 0 && rules_lancer_balle == 0 && drained(sim_main_ball) &&
        rules_balle_bloquee != 1)
      game_ball_lost_flag = 1;
    if (rules_translation == 0 && !game_ball_lost_flag) {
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
    rules_translation = 0;  // no camera to wait for
    serve_and_plunge(input);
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
  EXPECT_EQ(first.hash, second.hash);
  EXPECT_EQ(first.frames, second.frames);
  EXPECT_EQ(first.counted_ends, second.counted_ends);
  EXPECT_EQ(first.player_scores[0], second.player_scores[0]);
  EXPECT_EQ(first.player_scores[1], second.player_scores[1]);
  // The input shapes the game: another seed plays another one.
  EXPECT_NE(play_game(12, 2).hash, first.hash);
}

// The course of one seeded game, frame by frame, as recorded: the rules and the simulation must
// compute the same ball, scores, lights and targets on every frame, in every build kind (the
// optimised and the sanitizer build with gcc, the clang build).
TEST_F(HeadlessGameTest, ASeededGameFollowsItsRecordedCourse) {
  constexpr int kFrames = 32335;
  constexpr uint64_t kHash = 0x7928bda0eb98ec58ull;
  const GameRecord game = play_game(7, 2);
  ASSERT_TRUE(game.game_over);
  EXPECT_EQ(game.frames, kFrames);
  EXPECT_EQ(game.hash, kHash);
}
