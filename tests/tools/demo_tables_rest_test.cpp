// Balls come to rest on no demo table outside a lock. A ball lying still on a wall's top, a
// target's or a guide's, waits for a nudge the player may never think of. Balls are followed by
// the ball physics at the game's 17 ms step, flippers down, until they drain, lie still for two
// seconds or a minute has passed: balls let go with no speed over a grid of the whole playfield,
// with every target standing and with every drop target down, and balls thrown at the tops of
// the inlane guides, where a ball once lay still between the guide and the jut above it. The
// ball finds walls by a ring of probes and bounces along the mean of those that hit, so a ball
// balanced on the highest point of any wall stays there; the grid counts a place only where it
// holds balls coming down beside it too, as pockets, flat tops and wedges do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "game/game.h"
#include "sim/sim.h"
#include "table/scene/table.h"
#include "tests/support/address_sanitizer.h"
#include "tests/support/game_run.h"
#include "tools/demo_data/table_model.h"

namespace {

constexpr float MIRROR = 528.0f;  // the cabinet is symmetric about x = 264
constexpr int FOLLOW_FRAMES = 3600;
constexpr int STILL_FRAMES = 120;  // two seconds without moving is at rest
constexpr float STILL_DISTANCE = 1.0f;
constexpr float LOCK_REACH = 30.0f;  // the rules take a ball this near a lock's centre
// Between two balls let go, in playfield cells; the sanitized build, some forty times slower,
// lets go one ball in sixteen.
#ifdef VELLORAN_ASAN
constexpr int GRID_STEP = 36;
#else
constexpr int GRID_STEP = 9;
#endif
// The throw that left a ball on the right guide's top.
constexpr float THROW_X = 408.0f, THROW_Y = 775.0f, THROW_VX = 19.15f, THROW_VY = -14.9f;

struct Followed {
  bool rests;
  float x, y;
};

// A ball let go at (x, y) with speed (vx, vy), on the surface there, followed until it drains,
// lies still or the frames run out.
Followed follow_ball(int number, float x, float y, float vx, float vy) {
  sim_main_ball = {};
  sim_main_ball.x = x, sim_main_ball.y = y;
  sim_main_ball.vx = vx, sim_main_ball.vy = vy;
  sim_main_ball.z = sim_height_map[int(y) * SIM_MAP_WIDTH + int(x)];
  sim_main_ball.ramp = -1;
  sim_main_ball.ramp_direction = 1.0f;
  rules_lancer_balle = RULES_LAUNCH_IN_PLAY;
  rules_la_balle_suit_trajec = -1;
  rules_vitesse = 0.0f;
  for (int32_t& armed : sim_ramp_armed) armed = 0;
  for (int32_t& state : sim_passage_states) state = 0;
  float still_x = x, still_y = y;
  int still = 0;
  for (int f = 0; f < FOLLOW_FRAMES; ++f) {
    sim_run_ball_frame(&sim_main_ball, number);
    const BallRecord& ball = sim_main_ball;
    if (game_ball_drained(ball) || rules_lancer_balle == RULES_LAUNCH_AT_PLUNGER)
      return {false, ball.x, ball.y};
    const bool on_ramp = rules_la_balle_suit_trajec != -1;
    if (!on_ramp && std::hypot(ball.x - still_x, ball.y - still_y) < STILL_DISTANCE) {
      if (++still >= STILL_FRAMES) return {true, ball.x, ball.y};
      continue;
    }
    still = 0, still_x = ball.x, still_y = ball.y;
  }
  return {false, sim_main_ball.x, sim_main_ball.y};
}

bool near_a_lock(float x, float y) {
  for (const PlayfieldElement* lock : {&sim_lock1, &sim_lock2, &sim_lock3}) {
    if (lock->x == 0 && lock->y == 0) continue;
    if (std::hypot(x - float(lock->x), y - float(lock->y)) < LOCK_REACH) return true;
  }
  return false;
}

// Whether a ball centred on the cell lies on free cells of the collision map only.
bool ball_fits(int x, int y, int radius) {
  for (int dy = -radius; dy <= radius; ++dy)
    for (int dx = -radius; dx <= radius; ++dx) {
      if (dx * dx + dy * dy > radius * radius) continue;
      const int cx = x + dx, cy = y + dy;
      if (cx < 0 || cy < 0 || cx >= SIM_MAP_WIDTH || cy >= SIM_MAP_HEIGHT) return false;
      if (sim_collision_map[cy * SIM_MAP_WIDTH + cx] != SIM_CODE_FREE) return false;
    }
  return true;
}

// The ball centres joined by centres a ball fits on to the middle above the flippers: the
// playfield a ball in play reaches, without the shooter lane or the inside of closed walls.
std::vector<char> reachable_centres() {
  const int radius = static_cast<int>(std::ceil(sim_ball_radius));
  std::vector<char> fits(SIM_MAP_CELLS, 0), reached(SIM_MAP_CELLS, 0);
  for (int y = 0; y < SIM_MAP_HEIGHT; ++y)
    for (int x = 0; x < SIM_MAP_WIDTH; ++x) fits[y * SIM_MAP_WIDTH + x] = ball_fits(x, y, radius);
  std::vector<int> stack;
  for (int y = 880; y > 600 && stack.empty(); --y)
    if (fits[y * SIM_MAP_WIDTH + 264]) stack.push_back(y * SIM_MAP_WIDTH + 264);
  while (!stack.empty()) {
    const int cell = stack.back();
    stack.pop_back();
    if (reached[cell] || !fits[cell]) continue;
    reached[cell] = 1;
    const int x = cell % SIM_MAP_WIDTH, y = cell / SIM_MAP_WIDTH;
    if (x > 0) stack.push_back(cell - 1);
    if (x + 1 < SIM_MAP_WIDTH) stack.push_back(cell + 1);
    if (y > 0) stack.push_back(cell - SIM_MAP_WIDTH);
    if (y + 1 < SIM_MAP_HEIGHT) stack.push_back(cell + SIM_MAP_WIDTH);
  }
  return reached;
}

class DemoTableRestTest : public GameRunTest, public ::testing::WithParamInterface<int> {
 protected:
  void run_on_table(const std::function<void(int)>& body) {
    const int number = GetParam();
    run(D3D9_BACKEND_NULL, 800, 640, [&] {
      start_game_on_table(number);
      if (HasFatalFailure()) return;
      frames(30);
      // The physics at the step of a 17 ms frame, as the game measures it.
      ASSERT_NEAR(sim_speed_factor, 1.0f, 0.01f);
      sim_flipper_left_speed = sim_flipper_right_speed = -0.1f;
      body(number);
    });
  }
};

// Whether the place where a ball came to rest at (x, y) holds balls coming down onto it: balls
// let go a little above it, a quarter cell apart, lie still there over three cells or more. A
// crest holds only a ball balanced on it, over a cell or two; a pocket, a flat top or a wedge
// holds every ball that comes down on it.
bool holds_balls_coming_down(int number, float x, float y) {
  constexpr float BESIDE_STEP = 0.25f, HOLDING_WIDTH = 3.0f, SAME_PLACE = 8.0f;
  constexpr int BESIDE_STEPS = 16;  // each side
  int run = 0, widest = 0;
  for (int k = -BESIDE_STEPS; k <= BESIDE_STEPS; ++k) {
    const Followed again = follow_ball(number, x + float(k) * BESIDE_STEP, y - 4.0f, 0.0f, 0.0f);
    const bool held = again.rests && std::hypot(again.x - x, again.y - y) < SAME_PLACE;
    run = held ? run + 1 : 0;
    widest = std::max(widest, run);
  }
  return float(widest - 1) * BESIDE_STEP >= HOLDING_WIDTH;
}

TEST_P(DemoTableRestTest, NoPlaceOnThePlayfieldHoldsBallsComingDownOutsideALock) {
  run_on_table([&](int number) {
    const std::vector<char> reached = reachable_centres();
    for (const bool targets_down : {false, true}) {
      SCOPED_TRACE(targets_down ? "every drop target down" : "every target standing");
      if (targets_down) {
        for (int j = 0; j < RULES_TARGET_COUNT; ++j) rules_cibles[j] = 0;
        lamp_update_frame();
      }
      int let_go = 0;
      for (int y = GRID_STEP / 2; y < SIM_MAP_HEIGHT; y += GRID_STEP)
        for (int x = GRID_STEP / 2; x < SIM_MAP_WIDTH; x += GRID_STEP) {
          if (!reached[y * SIM_MAP_WIDTH + x]) continue;
          ++let_go;
          const Followed ball = follow_ball(number, float(x), float(y), 0.0f, 0.0f);
          if (!ball.rests || near_a_lock(ball.x, ball.y)) continue;
          if (!holds_balls_coming_down(number, ball.x, ball.y)) continue;
          ADD_FAILURE() << "a ball let go at (" << x << ", " << y << ") rests at (" << ball.x
                        << ", " << ball.y << "), where balls coming down beside it rest too";
        }
      EXPECT_GT(let_go, 2000 * 81 / (GRID_STEP * GRID_STEP));
    }
  });
}

TEST_P(DemoTableRestTest, NoBallThrownAtAnInlaneGuideStaysOnItsTop) {
  run_on_table([&](int number) {
    int thrown = 0;
    for (const bool left : {false, true})
      for (float dx = -6.0f; dx <= 6.0f; dx += 1.0f)
        for (float dy = -6.0f; dy <= 6.0f; dy += 3.0f)
          for (float scale = 0.6f; scale <= 1.45f; scale += 0.05f) {
            const float x = left ? MIRROR - (THROW_X + dx) : THROW_X + dx, y = THROW_Y + dy;
            const float vx = (left ? -THROW_VX : THROW_VX) * scale, vy = THROW_VY * scale;
            const Followed ball = follow_ball(number, x, y, vx, vy);
            ++thrown;
            if (ball.rests && !near_a_lock(ball.x, ball.y))
              ADD_FAILURE() << "a ball thrown from (" << x << ", " << y << ") at " << scale
                            << " times the speed rests at (" << ball.x << ", " << ball.y << ")";
          }
    EXPECT_GT(thrown, 1000);
  });
}

INSTANTIATE_TEST_SUITE_P(EveryDemoTable, DemoTableRestTest,
                         ::testing::Range(1, DEMO_TABLE_COUNT + 1));

}  // namespace
