// A fresh rules state for each test on top of the simulation fixture: every script-visible and
// private rules variable cleared, FRAMES at 60 as in play, elements cleared, the built-in tables'
// counters reset, the real host tables installed and the random source seeded.
#pragma once

#include <cstring>
#include <string>

#include "script/script.h"
#include "sim/rules_builtins.h"
#include "sim/rules_host.h"
#include "sim/rules_state.h"
#include "sim/rules_tick.h"
#include "sim_fixture.h"

inline void rules_clear_state_for_test() {
  for (const ScriptHostEntry* e = rules_host_table; e->kind != SCR_HOST_END; ++e) {
    if (e->kind == SCR_HOST_INT) *e->int_address = 0;
    if (e->kind == SCR_HOST_FLOAT) *e->float_address = 0.0f;
    if (e->kind == SCR_HOST_INT_ARRAY)
      std::memset(e->int_address, 0, sizeof(int32_t) * size_t(e->element_count));
  }
  std::memset(rules_cibles, 0, sizeof rules_cibles);
  rules_la_balle_suit_trajec = -1;
  rules_frames = 60.0f;
  rules_score = 0;
  rules_ball_hold = 0;
  rules_message_ticks = rules_message_value = 0;
  rules_message_text[0] = '\0';
  std::memset(rules_light_countdowns, 0, sizeof rules_light_countdowns);
  std::memset(rules_lock_list, 0, sizeof rules_lock_list);
  rules_lock_count = 0;
  rules_release_countdown = 0;
  rules_host_record = nullptr;
  rules_multiplier_message_ticks = rules_extraball_message_ticks = 0;
  rules_best_high_score = 1 << 30;
  rules_best_score_flag = 0;
  rules_blink_counter = rules_blink_counter2 = 0;
  rules_right_speed_seen = rules_left_speed_seen = -1.0f;
  std::memset(&sim_main_ball, 0, sizeof sim_main_ball);
  std::memset(sim_multiball_balls, 0, sizeof sim_multiball_balls);
  std::memset(&sim_pushed_body, 0, sizeof sim_pushed_body);
  std::memset(sim_light_records, 0, sizeof sim_light_records);
  std::memset(sim_target_records, 0, sizeof sim_target_records);
  sim_lock1 = sim_lock2 = sim_lock3 = PlayfieldElement{};
  rules_reset_builtin_counters();
}

class RulesTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    rules_install_host_tables();
    rules_clear_state_for_test();
    rules_seed_random(12345);
  }
  void TearDown() override {
    for (int slot = 4; slot < SCR_PROGRAM_COUNT; ++slot) scr_free_program(&scr_programs[slot]);
    rules_clear_state_for_test();
    SimTest::TearDown();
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
