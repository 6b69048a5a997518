// A fresh rules state for each test on top of the simulation fixture, as play has it.
#pragma once

#include <cstring>
#include <string>

#include "script/script.h"
#include "sim/internal/rules_builtins.h"
#include "sim/internal/rules_state.h"
#include "sim/internal/rules_tick.h"
#include "sim/rules_host.h"
#include "sim_fixture.h"

class RulesTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    rules_clear_state_for_test();
  }
  void TearDown() override {
    scr_reset_state();
    SimTest::TearDown();
  }

  // Every global of the simulation at its start value and every script-visible one at 0, then as
  // play has it: FRAMES at 60, no high score to beat, no flipper speed seen yet, the built-in
  // tables' counters as a game's reset leaves them, the real host tables and a seeded random
  // source.
  void rules_clear_state_for_test() {
    restart_simulation();
    rules_install_host_tables();
    for (const ScriptHostEntry* e = rules_host_table; e->kind != SCR_HOST_END; ++e) {
      if (e->kind == SCR_HOST_INT) *e->int_address = 0;
      if (e->kind == SCR_HOST_FLOAT) *e->float_address = 0.0f;
      if (e->kind == SCR_HOST_INT_ARRAY)
        std::memset(e->int_address, 0, sizeof(int32_t) * size_t(e->element_count));
    }
    rules_la_balle_suit_trajec = -1;
    rules_frames = 60.0f;
    rules_best_high_score = 1 << 30;
    rules_right_speed_seen = rules_left_speed_seen = -1.0f;
    rules_reset_builtin_counters();
    rules_seed_random(12345);
  }

  static void place_element(PlayfieldElement& e, int x, int y) {
    e = PlayfieldElement{};
    e.x = x;
    e.y = y;
    e.x1 = x - 10;
    e.y1 = y - 10;
    e.x2 = x + 10;
    e.y2 = y + 10;
  }
  static void put_ball(float x, float y) {
    sim_main_ball.x = x;
    sim_main_ball.y = y;
  }
  // Runs n ticks of the table in row `row` and gives the score that reached rules_score and
  // INCSCORE still to come together.
  static void run_ticks(int row, int n) {
    for (int i = 0; i < n; ++i) rules_run_tick(row);
  }
  static int64_t total_score() { return int64_t{rules_score} + rules_incscore; }

  // A rules text compiled and linked against the real host table into the program of a table
  // number, as the catalogue does for tables 4 and above.
  ScriptProgram* load_table_rules(int table_number, const std::string& text) {
    std::string bytes;
    for (char c : text) {
      if (c == '\n') bytes += '\r';
      bytes += c;
    }
    const std::string path = file("code.txt");
    FILE* out = fopen(path.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), out);
    fclose(out);
    ScriptProgram* program = &scr_programs[table_number];
    scr_free_program(program);
    scr_current_program = program;
    scr_load_source(path.c_str());
    scr_link_program(program);
    return program;
  }
};

// A built-in table laid out for the rules: targets in rows of twelve 40 apart (closer than the
// hit distance to none of their neighbours), lights 1 to 6 in a row above, locks 1 and 3 apart,
// and a parking place for the ball away from all of them. The targets stand as a reset leaves
// them.
class BuiltinTableTest : public RulesTest {
 protected:
  static constexpr float kParkX = 560, kParkY = 1040;

  void SetUp() override {
    RulesTest::SetUp();
    for (int i = 0; i < RULES_TARGET_COUNT; ++i)
      place_element(sim_target_records[i], 40 + 40 * (i % 12), 300 + 60 * (i / 12));
    for (int i = 1; i <= 6; ++i) place_element(sim_light_records[i], 40 * i, 150);
    place_element(sim_lock1, 500, 900);
    place_element(sim_lock3, 500, 700);
    for (int i = 0; i < 12; ++i) rules_cibles[i] = 1;
    park_ball();
    sim_pushed_body.x = kParkX;
    sim_pushed_body.y = kParkY;
  }
  static void park_ball() { put_ball(kParkX, kParkY); }
  static void ball_on(const PlayfieldElement& e) { put_ball(float(e.x), float(e.y)); }
  // One tick with the ball on target i, then the ball goes back to its parking place.
  static void tick_on_target(int row, int i) {
    ball_on(sim_target_records[i]);
    rules_run_tick(row);
    park_ball();
  }
  static void tick_on_light(int row, int i) {
    ball_on(sim_light_records[i]);
    rules_run_tick(row);
    park_ball();
  }
  // One tick in which the ball physics reported a ramp passage.
  static void tick_with_rampe(int row, int32_t rampe) {
    rules_rampe = rampe;
    rules_run_tick(row);
    rules_rampe = 0;
  }
  // What one tick added to the score still to come.
  template <typename Ticks>
  static int64_t awarded_by(Ticks&& ticks) {
    const int64_t before = total_score();
    ticks();
    return total_score() - before;
  }
};
