// Every demo table played by the game program without a window: the table is loaded as the game
// loads it, its collision map and lamps are checked against what its rules look for, a served
// ball must leave the launch lane, and a seeded three-ball game with flippers worked by an
// autopilot must score through several rule features and end. Set VELLORAN_DEMO_SHOTS to a
// folder to have each game drawn headless and screenshots of it written there, for looking.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "game/game.h"
#include "platform/input_script.h"
#include "sim/sim.h"
#include "sound/sound.h"
#include "table/scene/table.h"
#include "tests/support/game_run.h"
#include "tools/demo_data/table_model.h"

namespace {

constexpr int FRAME_LIMIT = 60000;  // about 17 minutes of play at 17 ms a frame
constexpr int SHOT_FRAMES = 1300;
constexpr int BALL_FRAMES = 4000;  // about a minute of flipping on each ball of a game
constexpr size_t FEATURES_A_GAME_SCORES = 3;

// The rule features a game went through, each counted only when the score rose with it.
struct GameCourse {
  std::set<std::string> scored_features;
  std::set<std::string> seen_features;
  int frames = 0;
  int serves = 0;
  bool left_lane = false;  // a served ball reached the playfield
  bool game_over = false;
  int32_t best_score = 0;
  int body_frames_off_track = 0;  // frames the pushed body spent outside its slot
};

// The pushed body's slot, from its guide path: the body rests on the first point and the cap
// stops it at the last; it may roll a little either side of the line between them.
struct BodyTrack {
  bool present = false;
  float x = 0, rest_y = 0, head_y = 0;
};

BodyTrack body_track(int number) {
  const int path = table_records[number - 1].pushed_body_path;
  if (path < 0 || sim_path_counts[path] <= 0) return {};
  const PathSegment& first = sim_paths[path][0];
  const PathSegment& last = sim_paths[path][sim_path_counts[path] - 1];
  return {true, first.x0, first.y0, last.y1};
}

bool on_track(const BodyTrack& track, const BallRecord& body) {
  return std::fabs(body.x - track.x) < 8.0f && body.y > track.head_y - 4.0f &&
         body.y < track.rest_y + 4.0f;
}

// Presses a flipper while the ball comes down toward it, charges the plunger at each serve.
struct Autopilot {
  std::mt19937 random;
  bool left_down = false, right_down = false, plunger_down = false;
  int plunger = 0, hold_left = 0, hold_right = 0, on_ball = 0, ball_number = 0;
  explicit Autopilot(uint32_t seed) : random(seed) {}

  static void press(int key, bool down, bool* state) {
    if (*state == down) return;
    *state = down;
    plat_script_key(static_cast<uint8_t>(key), down);
  }
  void next_frame() {
    if (rules_lancer_balle == RULES_LAUNCH_AT_PLUNGER && plunger == 0 && !plunger_down)
      plunger = 25 + random() % 40;
    if (plunger > 0) --plunger;
    press(cfg_keys[CFG_KEY_LAUNCH], plunger > 0, &plunger_down);
    const BallRecord& ball = sim_main_ball;
    // A ball at rest on a raised flipper rolls off once the flipper drops.
    const bool coming = ball.y > 860 && ball.y < 990 && ball.vy > 0.3f;
    // A miss now and then, and none of the flippers after a while on one ball of the game, so
    // that balls drain and the game ends in about the same time whatever course the ball takes:
    // a ball saved or served again after a weak plunge is still the same ball. While the ball
    // save runs they keep working, so that the ball drains once a drain counts.
    if (rules_balls_used != ball_number) ball_number = rules_balls_used, on_ball = 0;
    const bool saved = rules_shootagain > 0;
    const bool awake = random() % 100 < 85 && (++on_ball < BALL_FRAMES || saved);
    // A ball by a flipper's pivot is let roll on: flipping it there only pins it against the
    // inlane guide's foot, again at every flip, for as long as the flipping goes on.
    if (coming && awake && ball.x > 176 && ball.x < 266 && hold_left == 0) hold_left = 12;
    if (coming && awake && ball.x >= 262 && ball.x < 352 && hold_right == 0) hold_right = 12;
    if (hold_left > 0) --hold_left;
    if (hold_right > 0) --hold_right;
    press(cfg_keys[CFG_KEY_LEFT_FLIPPER], hold_left > 4, &left_down);
    press(cfg_keys[CFG_KEY_RIGHT_FLIPPER], hold_right > 4, &right_down);
  }
};

bool any_target_dropped(const int32_t before[]) {
  for (int j = 0; j < RULES_TARGET_COUNT; ++j)
    if (before[j] == 1 && rules_cibles[j] == 0) return true;
  return false;
}

class DemoTablePlayTest : public GameRunTest {
 protected:
  // Runs the game program through win_main, table `number` loaded and a game started on it.
  void run(int number, const std::function<void()>& frames) {
    const char* shots = std::getenv("VELLORAN_DEMO_SHOTS");
    GameRunTest::run(shots ? D3D9_BACKEND_HEADLESS_GL : D3D9_BACKEND_NULL, 800, 640, [&] {
      start_game_on_table(number);
      if (HasFatalFailure()) return;
      sim_main_ball.x = sim_paths[0][0].x0, sim_main_ball.y = sim_paths[0][0].y0;
      frames();
    });
  }
  void screenshot(int number, int frame_index) {
    const char* shots = std::getenv("VELLORAN_DEMO_SHOTS");
    if (!shots || (frame_index != 40 && frame_index != 700 && frame_index != 1200)) return;
    const std::string prefix =
        std::string(shots) + "/table" + std::to_string(number) + "_" + std::to_string(frame_index);
    lib3d_save_screenshot(lib3d_context, prefix.c_str());
  }

  GameCourse play_game(int number, uint32_t seed) {
    GameCourse course;
    run(number, [&] {
      rules_seed_random(seed);
      Autopilot pilot(seed);
      bool over_seen = false;
      int32_t targets_before[RULES_TARGET_COUNT];
      // Drawn frames are slow: a look at the table is enough then.
      const int limit = std::getenv("VELLORAN_DEMO_SHOTS") ? SHOT_FRAMES : FRAME_LIMIT;
      const BodyTrack track = body_track(number);
      while (course.frames < limit && !course.game_over) {
        pilot.next_frame();
        const int serving_before = rules_lancer_balle;
        const int32_t score_before = rules_score;
        const int32_t locked_before = rules_balle_bloquee + rules_lock_count;
        for (int j = 0; j < RULES_TARGET_COUNT; ++j) targets_before[j] = rules_cibles[j];
        const int32_t ramp_before = rules_la_balle_suit_trajec;
        int32_t lights_before[RULES_LIGHT_COUNT];
        for (int i = 0; i < RULES_LIGHT_COUNT; ++i) lights_before[i] = rules_light_countdowns[i];
        int32_t passages_before[SIM_RAMP_SLOTS];
        for (int k = 0; k < SIM_RAMP_SLOTS; ++k) passages_before[k] = sim_passage_states[k];
        iteration();
        screenshot(number, course.frames);
        ++course.frames;
        if (serving_before != RULES_LAUNCH_AT_PLUNGER &&
            rules_lancer_balle == RULES_LAUNCH_AT_PLUNGER)
          ++course.serves;
        if (rules_lancer_balle == RULES_LAUNCH_IN_PLAY && sim_main_ball.x < 500 &&
            sim_main_ball.y < 800)
          course.left_lane = true;
        std::set<std::string> now;
        if (any_target_dropped(targets_before)) now.insert("targets");
        if (ramp_before > 0 && rules_la_balle_suit_trajec == -1) now.insert("ramps");
        for (int k = 1; k < SIM_RAMP_SLOTS; ++k)
          if (passages_before[k] != 0 && sim_passage_states[k] == 0) now.insert("lanes");
        if (rules_collisionbumper == 1) now.insert("bumpers");
        if (rules_balle_bloquee + rules_lock_count > locked_before) now.insert("lock");
        for (int i = 0; i < RULES_LIGHT_COUNT; ++i)
          if (rules_light_countdowns[i] == 50 && lights_before[i] != 50) now.insert("lights");
        if (rules_lancer_multibilles > 0) now.insert("multiball");
        for (const std::string& feature : now) {
          course.seen_features.insert(feature);
          if (rules_score > score_before) course.scored_features.insert(feature);
        }
        if (track.present && !on_track(track, sim_pushed_body)) ++course.body_frames_off_track;
        course.best_score = std::max(course.best_score, rules_score);
        if (rules_game_over_delay > 0) over_seen = true;
        if (over_seen && rules_game_over_delay == 0) course.game_over = true;
      }
    });
    return course;
  }
};

std::string joined(const std::set<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += name + " ";
  return text;
}

class DemoTableGame : public DemoTablePlayTest, public ::testing::WithParamInterface<int> {};

TEST_P(DemoTableGame, PlaysAThreeBallGameThroughSeveralFeaturesToTheEnd) {
  const int number = GetParam();
  const GameCourse course = play_game(number, 17u + number);
  EXPECT_TRUE(course.game_over) << course.frames << " frames, " << course.serves << " serves";
  EXPECT_TRUE(course.left_lane);
  EXPECT_GE(course.serves, 3);
  EXPECT_EQ(course.body_frames_off_track, 0) << "the pushed body left its track";
  EXPECT_GE(course.scored_features.size(), FEATURES_A_GAME_SCORES)
      << "scored: " << joined(course.scored_features) << "seen: " << joined(course.seen_features)
      << "best score " << course.best_score;
}

INSTANTIATE_TEST_SUITE_P(EveryDemoTable, DemoTableGame, ::testing::Range(1, DEMO_TABLE_COUNT + 1));

// A ball coming up under the foot of the pushed body's track sends the body up its slot to the
// target at the head, where the rules look for it, and the body rolls back to rest at the foot,
// never leaving the slot.
TEST_F(DemoTablePlayTest, ABallFromBelowSendsThePushedBodyUpItsTrackToItsTarget) {
  const struct {
    int number;
    int target;     // tested at the body by the table's rules
    bool stood_up;  // the target stands at a new game, so the rules take the hit
  } tables[] = {{2, 8, true}, {3, 4, false}};
  for (const auto& table : tables) {
    SCOPED_TRACE(testing::Message() << "table " << table.number);
    run(table.number, [&] {
      const BodyTrack track = body_track(table.number);
      ASSERT_TRUE(track.present);
      for (int f = 0; f < 5; ++f) iteration();
      EXPECT_NEAR(sim_pushed_body.x, track.x, 1.0f);
      EXPECT_NEAR(sim_pushed_body.y, track.rest_y, 3.0f) << "at rest on the foot";
      const PlayfieldElement& target = sim_target_records[table.target];
      EXPECT_NEAR(float(target.x), track.x, 1.0f);
      EXPECT_NEAR(float(target.y), track.head_y, 1.0f);
      EXPECT_EQ(rules_cibles[table.target], table.stood_up ? 1 : 0);

      // The ball in play, just under the wall at the foot, going up.
      rules_lancer_balle = RULES_LAUNCH_IN_PLAY;
      rules_la_balle_suit_trajec = -1;
      sim_main_ball = {};
      sim_main_ball.x = track.x, sim_main_ball.y = track.rest_y + 50.0f;
      sim_main_ball.vy = -12.0f;
      float highest = sim_pushed_body.y;
      bool reached = false, hit = false, left_track = false;
      for (int f = 0; f < 400; ++f) {
        const int32_t standing = rules_cibles[table.target];
        iteration();
        highest = std::min(highest, sim_pushed_body.y);
        const float dx = sim_pushed_body.x - float(target.x);
        const float dy = sim_pushed_body.y - float(target.y);
        reached = reached || std::sqrt(dx * dx + dy * dy) < 29.9f;
        hit = hit || (standing == 1 && rules_cibles[table.target] == 0);
        left_track = left_track || !on_track(track, sim_pushed_body);
      }
      EXPECT_LT(highest, track.head_y + 4.0f) << "up to the cap";
      EXPECT_TRUE(reached) << "at the target's place";
      EXPECT_EQ(hit, table.stood_up) << "the rules take the target down when it stands";
      EXPECT_FALSE(left_track);
      EXPECT_NEAR(sim_pushed_body.y, track.rest_y, 3.0f) << "back at rest on the foot";
    });
  }
}

// What each table's rules look for on the playfield: the lamps they write or hit-test and the
// targets they test, each of which must have lamp pixels cut from the playfield pictures.
struct RulesNeeds {
  int number;
  std::vector<int> lights;
  std::vector<int> targets;
};

std::vector<int> range(int first, int last, std::initializer_list<int> left_out = {}) {
  std::vector<int> values;
  for (int v = first; v <= last; ++v)
    if (std::find(left_out.begin(), left_out.end(), v) == left_out.end()) values.push_back(v);
  return values;
}

TEST_F(DemoTablePlayTest, EveryTableLoadsWithWhatItsRulesLookFor) {
  const RulesNeeds needs[] = {
      {1, range(3, 49), range(0, 11)},
      {2, range(1, 46, {34}), range(0, 8)},
      {3, range(1, 37, {28}), range(0, 5)},
      {4, {0, 1, 3, 4, 5, 20}, range(0, 2)},
  };
  for (const RulesNeeds& table : needs) {
    SCOPED_TRACE(testing::Message() << "table " << table.number);
    run(table.number, [&] {
      EXPECT_EQ(table_count, DEMO_TABLE_COUNT);
      EXPECT_EQ(table_numbers[table.number - 1], table.number);
      for (int i : table.lights)
        EXPECT_TRUE(lamp_lights[i] && lamp_lights[i]->unlit_pixels) << "light " << i;
      for (int j : table.targets)
        EXPECT_TRUE(lamp_targets[j] && lamp_targets[j]->unlit_pixels) << "target " << j;
      // The collision map holds the cabinet's walls and the bumpers; the serve point is free.
      int walls = 0, bumpers = 0;
      for (int cell = 0; cell < SIM_MAP_CELLS; ++cell) {
        walls += sim_collision_map[cell] == SIM_CODE_WALL;
        bumpers += sim_collision_map[cell] == SIM_CODE_BUMPER;
      }
      EXPECT_GT(walls, 20000);
      EXPECT_GT(bumpers, 4 * 1000);
      const int serve_x = int(sim_paths[0][0].x0), serve_y = int(sim_paths[0][0].y0);
      for (int dy = -14; dy <= 14; dy += 7)
        for (int dx = -14; dx <= 14; dx += 7)
          EXPECT_EQ(sim_collision_map[(serve_y + dy) * SIM_MAP_WIDTH + serve_x + dx],
                    SIM_CODE_FREE);
      // Scripted rules link against the game's host variables and run.
      if (table.number >= 4) {
        EXPECT_EQ(rules_nbredebillesenjeu, 1);
      }
    });
  }
}

}  // namespace
