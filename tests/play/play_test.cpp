// A player at the game's real window: the menus, the flipper and launch keys, the ball count on
// the score display, the glass, and every demo table played to a name in the high-score file.
// Keys are pressed on the X server by xdotool and held as a person holds them; what the test
// checks is read back from the game's frames and from its state between frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/lib3d_hooks.h"
#include "game/game.h"
#include "platform/d3d9_hooks.h"
#include "sim/sim.h"
#include "table/scene/table.h"
#include "tests/play/play_session.h"
#include "tests/support/key_presses.h"
#include "tools/demo_data/table_model.h"

namespace {

// Scan codes of the keys the game's state shows (the built-in key settings).
constexpr int SCAN_LEFT_FLIPPER = 31;   // S
constexpr int SCAN_RIGHT_FLIPPER = 38;  // L

// How long a screen may take to come on a loaded machine (the sanitizer build beside other tests).
constexpr double STATE_TIMEOUT = 60.0;
// Game time: for the ball served at the plunger, for the next ball or the game over (the last
// ball's match draw runs for up to four seconds, and the game-over pause for two), and for a ball
// played with the flippers down.
constexpr double SERVE_TIME = 10.0;
constexpr double NEXT_BALL_TIME = 60.0;
constexpr double BALL_IN_PLAY_TIME = 180.0;
// How long a player pulls the plunger, in game time: its charge grows by half a unit a 17 ms step
// to 35 at most, so this is a good two thirds of a full pull.
constexpr double PLUNGER_PULL = 0.8;

bool in_screen(int32_t state) { return game_screen_state == state; }
bool game_ending() { return rules_game_over_delay != 0 || game_screen_state != SCREEN_PLAY; }

// What the game is doing, for the messages of failed waits.
std::string game_state_text() {
  char text[200];
  std::snprintf(text, sizeof text,
                "screen %d, serve state %d, camera move %d, match shown %d, game over delay %d, "
                "ball %d at (%.0f, %.0f)",
                game_screen_state, rules_lancer_balle, rules_translation, game_match_shown,
                rules_game_over_delay, rules_balls_used, sim_main_ball.x, sim_main_ball.y);
  return text;
}

// Out of the serve lane: past the launch, a good way across the table from the serve point.
bool on_the_playfield() {
  return rules_lancer_balle == RULES_LAUNCH_IN_PLAY &&
         std::fabs(sim_main_ball.x - sim_paths[0][0].x0) > 80.0f;
}

// The plunger pulled for a while of game time and let go, until the ball is out on the playfield.
// A weak shot rolls back down the lane to the plunger, and a player pulls again. False when the
// game ended first or eight shots did not bring the ball out.
bool serve(PlaySession& session) {
  const int launch = cfg_keys[CFG_KEY_LAUNCH];
  for (int shot = 0; shot < 8; ++shot) {
    if (!session.game_frames_until([] { return play_ball_waits_at_plunger() || game_ending(); },
                                   NEXT_BALL_TIME) ||
        game_ending())
      return false;
    if (!session.hold_for("Down", launch, PLUNGER_PULL)) continue;
    // The ball leaves on the frame that sees the key let go, and rides the lane once the camera
    // is back at the plunger.
    if (session.game_frames_until(
            [] {
              return on_the_playfield() || rules_lancer_balle != RULES_LAUNCH_IN_PLAY ||
                     game_ending();
            },
            SERVE_TIME) &&
        on_the_playfield())
      return true;
  }
  return false;
}

// Watches the ball in play: whenever it will reach the flippers within the time a key press takes
// to reach the game, the flipper on its side is pressed as a player does; true once a press sent
// the ball back up the table, false when the ball was lost first. The lead (seconds) starts from
// the latency of a hold and is learnt again from each press, for on a loaded machine a press
// reaches the game several frames later than on an idle one, and a lead counted in frames
// pressed too late there.
bool flip_falling_ball_back_up(PlaySession& session, double& lead) {
  const PlayfieldElement& left = sim_flipper_records[0];
  const PlayfieldElement& right = sim_flipper_records[1];
  const float flipper_y = static_cast<float>(std::min(left.y, right.y));
  // Where the ball's centre is struck well: just above the pivots' line, on the flippers.
  const float strike_y = flipper_y - 35.0f;
  const float middle = 0.5f * static_cast<float>(left.x + right.x);
  pid_t pressing = -1;
  int pressed_scan = SCAN_LEFT_FLIPPER;
  int presses = 0;
  double pressed_at = -100.0;
  bool press_seen = true;
  bool sent_up = false;
  float last_x = sim_main_ball.x, last_y = sim_main_ball.y;
  double last_time = session.seconds_run();
  session.game_frames_until(
      [&] {
        // No ball save while the flippers play the ball: a lane lit for a shoot-again would
        // give the ball back and the count would not move on.
        rules_shootagain = 0;
        const BallRecord& ball = sim_main_ball;
        const double now = session.seconds_run();
        const double frame_time = std::max(now - last_time, 1e-3);
        const float dx = ball.x - last_x, dy = ball.y - last_y;
        last_x = ball.x, last_y = ball.y, last_time = now;
        // Measured as the hold measures it: up to the frame whose key state shows the press.
        if (!press_seen && game_key_state[pressed_scan] == 1) {
          press_seen = true;
          lead = 0.5 * (lead + (now - pressed_at));
        }
        // Up a third of the table and rising, within two seconds of a press.
        if (now - pressed_at < 2.0 && ball.vy < 0.0f && ball.y < flipper_y - 300.0f) {
          sent_up = true;
          return true;
        }
        if (rules_lancer_balle != RULES_LAUNCH_IN_PLAY || rules_game_over_delay != 0) return true;
        // Where the ball will be when a press made now reaches the game; half a frame more,
        // since the decision is taken once a frame.
        const float ahead = static_cast<float>((lead + 0.5 * frame_time) / frame_time);
        const float soon_x = ball.x + ahead * dx, soon_y = ball.y + ahead * dy;
        const bool arriving = dy > 0.0f && ball.y < flipper_y + 10.0f && soon_y > strike_y &&
                              soon_x > left.x - 50 && soon_x < right.x + 50;
        // A new press only once the game has seen the last one let go, or its key state would
        // show the old press and the lead would be learnt from it.
        const bool keys_up =
            game_key_state[SCAN_LEFT_FLIPPER] == 0 && game_key_state[SCAN_RIGHT_FLIPPER] == 0;
        int status = 0;
        if (arriving && keys_up && test_program_ended(pressing, &status)) {
          const bool left_side = soon_x < middle;
          pressing = test_press_key(left_side ? "s" : "l", 200);
          pressed_scan = left_side ? SCAN_LEFT_FLIPPER : SCAN_RIGHT_FLIPPER;
          pressed_at = now;
          press_seen = false;
          ++presses;
        }
        return false;
      },
      BALL_IN_PLAY_TIME);
  session.frames_until(
      [&] {
        int status = 0;
        return test_program_ended(pressing, &status);
      },
      30);
  std::printf("a ball played with %d flipper presses, %.3f s ahead: %s\n", presses, lead,
              sent_up ? "sent back up" : "lost");
  return sent_up;
}

// Plays on, flippers down, until ball `number` waits at the plunger. A ball sent up the table can
// come back to the plunger without being lost (up the serve lane, or held in a lock while a new
// ball is served), and is served again. False when the count did not reach `number`.
bool play_until_ball_waits(PlaySession& session, int32_t number) {
  for (int serves = 0; serves < 4; ++serves) {
    if (!session.game_frames_until(
            [] {
              rules_shootagain = 0;
              return play_ball_waits_at_plunger();
            },
            NEXT_BALL_TIME))
      return false;
    if (rules_balls_used >= number) return rules_balls_used == number;
    std::printf("ball %d came back to the plunger without being lost; served again\n",
                rules_balls_used);
    if (!serve(session)) return false;
  }
  return false;
}

}  // namespace

// At rest before the serve, the left flipper key changes the lower left of the picture and not
// the lower right, the right key the other way round; the glass is drawn only with TEXTURES on;
// the display reads BALL 1; the launch sends the ball onto the playfield, the flippers send a
// falling ball back up, and the first ball lost without a ball save brings BALL 2.
TEST(PlayWindowTest, TheFirstTableAnswersTheFlippersTheLaunchAndShowsTheBallCount) {
  constexpr int W = 800, H = 600;
  constexpr int FLIPPER_MOVED = 1000, STILL = 400, GLASS_SEEN = 2000;
  PlaySession session(W, H);
  if (!session.unavailable().empty()) GTEST_SKIP() << session.unavailable();
  session.run([&] {
    play_start_game_on(session, 0);
    ASSERT_FALSE(HasFatalFailure());
    // The display shows the first ball from the first frame at the plunger on.
    session.frames_for(0.5);
    EXPECT_TRUE(display_top_row_reads(std::string(cfg_language_text(CFG_TEXT_BALL_NUMBER)) + " 1"))
        << "the display does not read BALL 1 at the start of the game; rules_balls_used "
        << rules_balls_used;
    EXPECT_FALSE(
        display_top_row_reads(std::string(cfg_language_text(CFG_TEXT_BALL_NUMBER)) + " 2"));

    // Pictures at rest, with the left key held, with the right key held.
    cfg_texturing = 0;
    session.frames_for(0.3);
    const Picture rest = session.screenshot();
    const Picture rest_again = session.screenshot();
    ASSERT_TRUE(session.hold("s", SCAN_LEFT_FLIPPER));
    double flipper_lead = session.key_latency();
    EXPECT_TRUE(session.game_frames_until([] { return sim_flipper_left_position >= 1.99f; }, 10))
        << "the left flipper did not swing up: " << sim_flipper_left_position;
    const Picture left = session.screenshot();
    ASSERT_TRUE(session.release("s", SCAN_LEFT_FLIPPER));
    EXPECT_TRUE(session.game_frames_until([] { return sim_flipper_left_position <= 0.0f; }, 10));
    ASSERT_TRUE(session.hold("l", SCAN_RIGHT_FLIPPER));
    EXPECT_TRUE(session.game_frames_until([] { return sim_flipper_right_position >= 1.99f; }, 10))
        << "the right flipper did not swing up: " << sim_flipper_right_position;
    const Picture right = session.screenshot();
    ASSERT_TRUE(session.release("l", SCAN_RIGHT_FLIPPER));
    session.game_frames_until([] { return sim_flipper_right_position <= 0.0f; }, 10);
    ASSERT_EQ(rest.width, W);
    ASSERT_EQ(left.width, W);
    ASSERT_EQ(right.width, W);
    const auto lower_left = [&](const Picture& a, const Picture& b) {
      return pixels_apart_in(a, b, 0, H / 2, W / 2, H);
    };
    const auto lower_right = [&](const Picture& a, const Picture& b) {
      return pixels_apart_in(a, b, W / 2, H / 2, W, H);
    };
    std::printf("lower left: rest %d, left %d, right %d; lower right: rest %d, left %d, right %d\n",
                lower_left(rest, rest_again), lower_left(rest, left), lower_left(rest, right),
                lower_right(rest, rest_again), lower_right(rest, left), lower_right(rest, right));
    // A flipper swung up moves some 4000 pixels of its quarter at this size; lamps and the
    // display change a hundred or so between two frames at rest.
    EXPECT_GT(lower_left(rest, left), FLIPPER_MOVED) << "the left flipper did not move on screen";
    EXPECT_LT(lower_right(rest, left), STILL) << "the left key moved the lower right";
    EXPECT_GT(lower_right(rest, right), FLIPPER_MOVED)
        << "the right flipper did not move on screen";
    EXPECT_LT(lower_left(rest, right), STILL) << "the right key moved the lower left";

    // The glass: a frame with TEXTURES on against one with it off.
    uint64_t draws_before = d3d9_draw_count(lib3d_device());
    session.frame();
    const uint64_t draws_off = d3d9_draw_count(lib3d_device()) - draws_before;
    cfg_texturing = 1;
    session.frame();
    draws_before = d3d9_draw_count(lib3d_device());
    session.frame();
    const uint64_t draws_on = d3d9_draw_count(lib3d_device()) - draws_before;
    const Picture glass = session.screenshot();
    const Picture glass_again = session.screenshot();
    cfg_texturing = 0;
    std::printf("draws a frame: glass off %llu, on %llu; picture apart: %d (again %d)\n",
                static_cast<unsigned long long>(draws_off),
                static_cast<unsigned long long>(draws_on), pixels_apart_in(rest, glass, 0, 0, W, H),
                pixels_apart_in(glass, glass_again, 0, 0, W, H));
    // The glass and the display's reflection are two more draws, laid faintly over the table
    // (some 7000 pixels change at this size).
    EXPECT_GT(draws_on, draws_off) << "no glass was drawn with TEXTURES on";
    EXPECT_GT(pixels_apart_in(rest, glass, 0, 0, W, H), GLASS_SEEN)
        << "the glass changed nothing on screen";
    EXPECT_LT(pixels_apart_in(glass, glass_again, 0, 0, W, H), GLASS_SEEN / 4);

    // The serve, then the first ball played with the flippers until it is lost; no ball save is
    // granted, so the next ball is the second.
    EXPECT_TRUE(serve(session)) << "the launch sent no ball onto the playfield: "
                                << game_state_text();
    rules_shootagain = 0;
    bool sent_back_up = flip_falling_ball_back_up(session, flipper_lead);
    ASSERT_TRUE(play_until_ball_waits(session, 2)) << game_state_text();
    session.frames_for(0.3);
    EXPECT_TRUE(display_top_row_reads(std::string(cfg_language_text(CFG_TEXT_BALL_NUMBER)) + " 2"))
        << "the display does not read BALL 2 after the first ball; rules_balls_used "
        << rules_balls_used;
    // The flippers get more balls until one is sent back up. A ball lost in an outlane or
    // missed by a late press on a loaded machine gives them no chance, so a handful of balls may
    // not be enough.
    rules_players[0].balls_per_game += 19;
    session.game_frames_until([] { return play_ball_waits_at_plunger() || game_ending(); },
                              NEXT_BALL_TIME);
    while (!sent_back_up && play_ball_waits_at_plunger()) {
      if (!serve(session)) break;
      rules_shootagain = 0;
      sent_back_up = flip_falling_ball_back_up(session, flipper_lead);
      session.game_frames_until(
          [] { return play_ball_waits_at_plunger() || rules_game_over_delay != 0; },
          NEXT_BALL_TIME);
    }
    EXPECT_TRUE(sent_back_up) << "no flipper press sent a falling ball back up the table";
  });
}

namespace {

// A high-score file whose every list holds ten zero scores, so that any game's score is listed
// first and asks for a name.
void write_zero_high_scores(const std::filesystem::path& file) {
  std::filesystem::create_directories(file.parent_path());
  std::vector<char> bytes(HISCORE_SLOT_COUNT * HISCORE_ENTRY_COUNT * HISCORE_ENTRY_BYTES, 0);
  for (size_t entry = 0; entry < bytes.size(); entry += HISCORE_ENTRY_BYTES)
    std::memcpy(&bytes[entry], "Z.A.V.", 6);
  std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<long>(bytes.size()));
}

// The first entry of a table's list in the high-score file: its name and score.
std::pair<std::string, int32_t> best_in_file(const std::filesystem::path& file, int number) {
  std::ifstream in(file, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
  const size_t at = static_cast<size_t>(number) * HISCORE_ENTRY_COUNT * HISCORE_ENTRY_BYTES;
  if (bytes.size() != HISCORE_SLOT_COUNT * HISCORE_ENTRY_COUNT * HISCORE_ENTRY_BYTES) return {};
  const std::string name(reinterpret_cast<const char*>(&bytes[at]),
                         strnlen(reinterpret_cast<const char*>(&bytes[at]), 16));
  const int32_t score =
      static_cast<int32_t>(bytes[at + 16] | bytes[at + 17] << 8 | bytes[at + 18] << 16 |
                           static_cast<uint32_t>(bytes[at + 19]) << 24);
  return {name, score};
}

// The name typed for the game on table row `row`: two letters and a digit, a name of its own
// on every row ("AB1", "CD2", ...), so that each score read back is the one its game wrote.
std::string player_name(int row) {
  return {char('A' + 2 * row % 26), char('B' + 2 * row % 26), char('1' + row % 9)};
}

struct TablePlayed {
  int number = -1;  // the table's number, its slot in the high-score file
  int serves = 0;   // balls launched onto the playfield
  int balls_lost = 0;
  bool first_ball_shown = false;  // the display read BALL 1 at the plunger
  bool flippers = false;          // both swung up while their keys were held
  bool name_entry = false;        // the game-over screen asked for a name
  int32_t score = -1;             // the score the name entry placed
};

// A flipper key held until the flipper stands swung up, then let go until it is back at rest.
bool flipper_swings(PlaySession& session, const char* key, int scan_code, const float* position) {
  if (!session.hold(key, scan_code)) return false;
  const bool up = session.game_frames_until([&] { return *position >= 1.99f; }, 10);
  session.release(key, scan_code);
  return up && session.game_frames_until([&] { return *position <= 0.0f; }, 10);
}

// Serves every ball and lets it drain with the flippers down (a ball save would give it back, so
// none is granted once the ball is out), until the game is over.
void play_until_game_over(PlaySession& session, TablePlayed& played) {
  int failed_serves = 0;
  while (!game_ending()) {
    if (!session.game_frames_until([] { return play_ball_waits_at_plunger() || game_ending(); },
                                   NEXT_BALL_TIME)) {
      ADD_FAILURE() << "no next ball and no game over: " << game_state_text();
      return;
    }
    if (game_ending()) return;
    if (!serve(session)) {
      if (game_ending()) return;
      ADD_FAILURE() << "the launch sent no ball onto the playfield: " << game_state_text();
      if (++failed_serves == 3) return;
      continue;
    }
    ++played.serves;
    // No ball save, whichever rule would grant one while the ball is in play.
    if (!session.game_frames_until(
            [] {
              rules_shootagain = 0;
              return rules_lancer_balle != RULES_LAUNCH_IN_PLAY || game_ending();
            },
            BALL_IN_PLAY_TIME, 3 * PlaySession::WALL_LIMIT)) {
      ADD_FAILURE() << "the ball stayed in play for three minutes";
      return;
    }
    ++played.balls_lost;
  }
}

// The name typed on the name entry, a key at a time, and stored with Return; then no second game.
void enter_name_and_leave(PlaySession& session, const std::string& name, TablePlayed& played) {
  ASSERT_TRUE(session.game_frames_until(
      [] {
        return in_screen(SCREEN_NAME_ENTRY) ||
               (in_screen(SCREEN_GAME_OVER) && menu_game_over_phase == 1);
      },
      NEXT_BALL_TIME))
      << "the game did not end: " << game_state_text();
  played.name_entry = in_screen(SCREEN_NAME_ENTRY);
  ASSERT_TRUE(played.name_entry) << "the game over asked for no name";
  ASSERT_TRUE(session.frames_until([] { return hiscore_entry_started == 1; }, STATE_TIMEOUT));
  played.score = hiscore_current_score;
  for (size_t typed = 0; typed < name.size(); ++typed) {
    EXPECT_TRUE(
        session.press_until(std::string(1, static_cast<char>(std::tolower(name[typed]))),
                            [&] { return hiscore_typed_length == static_cast<int>(typed + 1); }))
        << "the key " << name[typed] << " typed nothing";
  }
  ASSERT_TRUE(session.press_until(
      "Return", [] { return in_screen(SCREEN_GAME_OVER) && menu_game_over_phase == 1; },
      STATE_TIMEOUT));
  // The play-again question: no.
  ASSERT_TRUE(session.press_until("Right", [] { return menu_yes_no_choice == 1; }));
  ASSERT_TRUE(session.press_until("Return", [] { return in_screen(SCREEN_MAIN_MENU); }));
}

}  // namespace

// Each demo table chosen on the new-game screen and played as a player does: both flippers, the
// serve, every ball lost, the game over, a name typed, and the name with its score read back from
// the high-score file the game writes at its end.
TEST(PlayWindowTest, EveryDemoTableIsPlayedThroughTheMenusToANameInTheHighScoreFile) {
  PlaySession session(640, 480);
  if (!session.unavailable().empty()) GTEST_SKIP() << session.unavailable();
  write_zero_high_scores(session.high_scores_file());
  std::vector<TablePlayed> tables;
  session.run([&] {
    ASSERT_EQ(table_count, DEMO_TABLE_COUNT);
    for (int row = 0; row < table_count; ++row) {
      SCOPED_TRACE("table row " + std::to_string(row));
      TablePlayed played;
      played.number = table_numbers[row];
      play_start_game_on(session, row);
      ASSERT_FALSE(HasFatalFailure());
      // A one-ball game: the ball count on the display and a second ball are the other test's.
      rules_players[0].balls_per_game = 1;
      played.flippers =
          flipper_swings(session, "s", SCAN_LEFT_FLIPPER, &sim_flipper_left_position) &&
          flipper_swings(session, "l", SCAN_RIGHT_FLIPPER, &sim_flipper_right_position);
      // The first ball stands at the plunger until the serve; the display shows its number.
      played.first_ball_shown =
          display_top_row_reads(std::string(cfg_language_text(CFG_TEXT_BALL_NUMBER)) + " 1");
      play_until_game_over(session, played);
      enter_name_and_leave(session, player_name(row).c_str(), played);
      std::printf("table %d: %d serves, %d balls lost, score %d, at %.1f s, %d frames\n",
                  played.number, played.serves, played.balls_lost, played.score,
                  session.seconds_run(), session.frames_run());
      tables.push_back(played);
      ASSERT_FALSE(HasFatalFailure());
    }
  });
  ASSERT_EQ(tables.size(), size_t(DEMO_TABLE_COUNT));
  for (size_t row = 0; row < tables.size(); ++row) {
    const TablePlayed& played = tables[row];
    SCOPED_TRACE("table " + std::to_string(played.number));
    EXPECT_TRUE(played.first_ball_shown) << "the display did not read BALL 1 at the start";
    EXPECT_TRUE(played.flippers);
    EXPECT_GE(played.serves, 1);
    EXPECT_GE(played.balls_lost, 1);
    const auto [name, score] = best_in_file(session.high_scores_file(), played.number);
    EXPECT_EQ(name, player_name(int(row)));
    EXPECT_EQ(score, played.score);
  }
}
