// Physics tests start from a known simulation: empty maps (from SimTest), flippers at rest and
// not yet drawn, usual physics values, no ramps, the main ball free and in play.
#pragma once

#include <cmath>
#include <cstring>

#include "sim/internal/sim_ball.h"
#include "sim/internal/sim_flipper.h"
#include "sim/internal/sim_frame.h"
#include "sim/internal/sim_trig.h"
#include "tests/sim/sim_fixture.h"
#include "tools/writers/sim_fixture_table.h"

// Catalogue words the tests hand the simulation through its imports.
inline int32_t physics_path_flags[16];
inline const int32_t* physics_path_flags_of(int) { return physics_path_flags; }
inline int32_t physics_table_number(int) { return 5; }  // a scripted table: every path is built

class PhysicsTest : public SimTest {
 public:
  void SetUp() override {
    SimTest::SetUp();
    sim_imports.path_flags = physics_path_flags_of;
    sim_imports.table_number = physics_table_number;
    std::memset(physics_path_flags, 0, sizeof physics_path_flags);
    reset_flippers();
    reset_config();
    reset_balls();
  }

  // The start-up state, then the catalogue values a loaded table brings (fixture tables set their
  // extra flippers' own).
  static void reset_flippers() {
    sim_flipper_reset();
    sim_ball_reset();
    sim_flipper_length = 7.0f, sim_flipper_width = 3.0f;
    sim_flipper_c_length = 9.0f, sim_flipper_c_width = 3.5f;
    sim_flipper_power = 1.0f;
    sim_flipper_a_rest_angle = sim_flipper_a_swing_angle = 30.0f;
    sim_flipper_b_rest_angle = sim_flipper_b_swing_angle = 30.0f;
    sim_flipper_c_rest_angle = sim_flipper_c_swing_angle = 30.0f;
    sim_slope_gravity = static_cast<float>(double{0.05f} * 9.81f * sim_sin(0.2094393333333333));
  }

  static void reset_config() {
    sim_config_reset();
    sim_frame_reset();
  }

  static void reset_balls() {
    rules_collisionbumper = rules_collisionflipper = 0;
    rules_rampe = rules_bille_lancee = 0;
    rules_lancer_balle = RULES_LAUNCH_IN_PLAY;
    rules_la_balle_suit_trajec = -1;
    rules_vitesse = 0.0f;
    rules_nbredebillesenjeu = 0;
    sim_frame_reset();
    sim_main_ball = ball_at(0, 0, 0, 0);
    sim_pushed_body = ball_at(0, 0, 0, 0);
    for (BallRecord& b : sim_multiball_balls) b = ball_at(0, 0, 0, 0);
  }

  static BallRecord ball_at(float x, float y, float vx, float vy) {
    BallRecord b = {};
    b.x = x, b.y = y, b.vx = vx, b.vy = vy;
    b.ramp = -1;
    b.ramp_direction = 1.0f;
    return b;
  }

  // Writes the description as config.dat and loads it as the table in row 1.
  void load_config(const ConfigDescription& description) {
    ASSERT_TRUE(fixture_write_file(file("config.dat"), fixture_config_bytes(description)));
    ASSERT_TRUE(sim_load_table_config(file("config.dat").c_str(), 1));
  }

  void paint(int x0, int y0, int x1, int y1, uint8_t code) {
    fixture_fill_rect(map, x0, y0, x1, y1, code);
  }

  // Velocity after one sub-step in an empty map, before any contact.
  static void free_velocity(const BallRecord& b, float* vx, float* vy) {
    const double k = 1.9999999949504854e-06, dt = sim_speed_factor / 20.0;
    *vx = static_cast<float>(b.vx + (-k * b.vx));
    *vy = static_cast<float>(b.vy + (sim_slope_gravity * dt - k * b.vy));
  }

  // The table loader's part: flipper geometry and both maps of a fixture table.
  void install_table(const FixtureTable& table) {
    map = table.codes;
    heights = table.heights;
    sim_collision_map = map.data();
    sim_height_map = heights.data();
    std::memcpy(physics_path_flags, table.path_flags, sizeof physics_path_flags);
    load_config(table.config);
    sim_flipper_c_length = table.flipper_length, sim_flipper_c_width = table.flipper_width;
    sim_flipper_power = table.flipper_power;
    sim_flipper_c_rest_angle = table.flipper_rest, sim_flipper_c_swing_angle = table.flipper_swing;
    sim_flipper_left_drawn = sim_flipper_right_drawn = -1.0f;
  }
};
