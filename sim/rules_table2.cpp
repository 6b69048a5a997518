// The built-in rules of table 2: the lock-3 kicker, eight drop targets, the ramp-3 multiplier
// ladder, the bumper frenzy started by lights 1 to 3, the ramp -5 ladder to an extra ball, the
// lock-1 ladder, and the special mode entered through the pushed body's target.
#include "sim/internal/rules_tables.h"

#include "platform/library_state.h"

namespace {

constexpr int kGoalCount = 5;
constexpr int kSpecialCount = 3;
constexpr int32_t kBumperFrenzyCap = 64000;

struct Table2State {
  bool kicker_armed = true;  // from the start, as every reset leaves it
  RulesBlink lanes[4];       // lamps 35, 36, 44, 45 for RAMPE -9, -8, -6, -7
  // A negative count is a pause in which passages of the ramp are ignored; ramp5_count works the
  // same way.
  int32_t ramp3_count;
  int32_t frenzy_countdown;
  RulesBlink frenzy_lights;  // lamps 1 to 3
  int32_t bumper_value;
  int32_t ramp5_count;
  RulesBlink ramp5_lamps;  // lamps 18 to 21
  int32_t lock_count;
  bool special_mode;
  bool goals[kGoalCount];
  bool specials[kSpecialCount];
  // drop_targets sets the bits and special_targets reads them later in the tick. Calling
  // rules_hit_target a second time instead would find the target already down and take an extra
  // step off its wait.
  uint32_t special_hits;  // targets hit in this tick while the mode runs
  RulesBlink light_show;
};

// Written when the program is loaded, as a state file's copy of the start values expects of a
// global outside it.
VELLORAN_STATE(sim) constinit Table2State table2 = {};

// The kicker fires once, then stays disarmed until a reset. While rules_bitonio counts down from
// 50, the distance test is skipped.
void kicker(const RulesTickView& t) {
  if (rules_bitonio > 0) {
    --rules_bitonio;
  } else if (table2.kicker_armed && rules_distance_to(t.ball_x, t.ball_y, sim_lock3) < 35) {
    table2.kicker_armed = false;
    sim_main_ball.vx = 0.0f;
    sim_main_ball.vy = -19.0f;
    rules_bitonio = 50;
  }
}

void lanes(const RulesTickView& t) {
  const int passages[4] = {-9, -8, -6, -7};
  const int lamps[4] = {35, 36, 44, 45};
  for (int k = 0; k < 4; ++k) {
    if (rules_rampe == passages[k]) {
      rules_award(t, 50000);
      rules_blink_start(table2.lanes[k], 100);
    }
    rules_blink_step_range(table2.lanes[k], t, lamps[k], lamps[k]);
  }
}

void drop_targets(const RulesTickView& t) {
  const int lamps[8] = {14, 15, 16, 5, 6, 31, 32, 23};
  for (int target = 0; target < 8; ++target) {
    if (rules_hit_target(target, t.ball_x, t.ball_y)) {
      rules_award(t, 10000);
      if (table2.special_mode && (target == 3 || target == 6 || target == 7))
        table2.special_hits |= 1u << target;
    }
    // Read after the hit test, which sets the wait to 130 on a hit and otherwise takes one off it.
    // The lamp blinks from 130 down to 2; at 1 the target is raised, and on the next tick the wait
    // reaches 0 and it can be hit again.
    const int32_t wait = rules_attente_cibles[target];
    if (wait == 1) {
      rules_lights[lamps[target]] = 0;
      rules_cibles[target] = 1;
    } else if (wait > 0) {
      rules_lights[lamps[target]] = t.fast;
    }
  }
}

void multiplier_ramp(const RulesTickView& t) {
  int32_t& count = table2.ramp3_count;
  if (count < 0) ++count;
  if (rules_rampe == 3 && count >= 0) {
    ++count;
    if (count == 1) {
      rules_award(t, 50000);
      rules_show(50000, 80);
    } else if (count == 2) {
      rules_award(t, 100000);
      rules_show(100000, 80);
    } else {
      if (rules_multi < 4) ++rules_multi;
      count = -100;
    }
  }
  if (count < 0)
    rules_set_lamps(8, 10, t.fast);
  else
    rules_show_ladder(count, t, {10, 9, 8});
  // The lamps light in mirrored pairs: index 1 gives 37 and 43, index 3 gives 39 and 41, and index
  // 4 meets on 40 alone. Clearing the whole row first removes the pair of an earlier index.
  rules_set_lamps(37, 43, 0);
  const int multi = rules_multi_index();
  if (multi > 0) rules_lights[36 + multi] = rules_lights[44 - multi] = t.slow;
}

bool frenzy_running() { return table2.frenzy_countdown > 0; }

void frenzy_lights(const RulesTickView& t) {
  Table2State& s = table2;
  for (int light = 1; light <= 3; ++light)
    if (rules_hit_light(light, t.ball_x, t.ball_y)) rules_award(t, 10000);
  // Lights hit during a frenzy stay lit once the blink is over, and a full set then starts the
  // next frenzy as soon as this one has run out. The blink must be over too, because its lit phase
  // also makes all three lamps count as lit.
  if (rules_lamps_all_lit(1, 3) && !frenzy_running() && !rules_blink_running(s.frenzy_lights)) {
    s.frenzy_countdown = rules_frames_ticks(t, 30.0f);
    rules_blink_start(s.frenzy_lights, 99);
    s.bumper_value = 1000;
  }
  rules_blink_step_range(s.frenzy_lights, t, 1, 3);
  rules_lights[4] = frenzy_running() ? 1 : 0;
  // Taken off before bumpers runs, so in the tick that reaches 0 a bumper already pays the plain
  // 5000.
  if (frenzy_running()) --s.frenzy_countdown;
}

void extraball_ramp(const RulesTickView& t) {
  Table2State& s = table2;
  int32_t& count = s.ramp5_count;
  if (count < 0) ++count;
  bool blink = false;
  if (rules_rampe == -5 && count >= 0) {
    const int32_t awards[4] = {50000, 100000, 250000, 500000};
    ++count;
    if (count <= 4) rules_award(t, awards[count - 1]);
    if (count >= 2 && count <= 4) rules_show(awards[count - 1], 80);
    blink = count == 4;
    if (count == 5) {
      rules_extraball = 1;
      rules_extraball_message_ticks = 100;
      count = -100;
    }
  }
  if (count < 0) {
    rules_set_lamps(18, 21, 0);
    rules_lights[26] = t.fast;
  } else if (count >= 4) {
    rules_set_lamps(18, 21, 1);
    rules_lights[26] = 1;
  } else {
    rules_show_ladder(count, t, {21, 20, 19, 18});
    rules_lights[26] = 0;
  }
  if (blink) rules_blink_start(s.ramp5_lamps, 100);
  // Stepped after the steady lamps are written, so the blink wins while it runs. Its last step
  // turns the lamps off, and the next tick writes their steady state again.
  rules_blink_step_range(s.ramp5_lamps, t, 18, 21);
}

void lock1(const RulesTickView& t) {
  int32_t& count = table2.lock_count;
  if (rules_balle_bloquee == 0) {
    // The wait keeps a ball resting at the lock from being counted on every tick. It stands still
    // while a ball is locked, so it still covers the first moments after that ball is let go.
    if (rules_attente_balle_bloquee > 0) --rules_attente_balle_bloquee;
    if (rules_attente_balle_bloquee == 0 && rules_distance_to(t.ball_x, t.ball_y, sim_lock1) < 20) {
      ++count;
      rules_attente_balle_bloquee = rules_frames_ticks(t, 2.0f);
      if (count == 1 || count == 2) {
        rules_award(t, count == 1 ? 50000 : 100000);
        rules_hold_briefly(t);
      } else {
        // The third arrival locks the ball; the flag this sets is seen below in the same tick,
        // which clears the count and lights all three lamps.
        rules_hold_in_lock1(t);
      }
    }
  }
  if (rules_balle_bloquee) {
    count = 0;
    rules_set_lamps(27, 29, 1);
  } else {
    rules_show_ladder(count, t, {29, 28, 27});
  }
}

void enter_special_mode(const RulesTickView& t) {
  Table2State& s = table2;
  rules_award(t, 10000);
  s.special_mode = true;
  rules_jinglespecial = 1;
  for (bool& goal : s.goals) goal = false;
  for (bool& special : s.specials) special = false;
}

bool all_reached(const bool* flags, int count) {
  for (int k = 0; k < count; ++k)
    if (!flags[k]) return false;
  return true;
}

// The three special targets, once every goal stands reached.
void special_targets(const RulesTickView& t) {
  Table2State& s = table2;
  const int targets[kSpecialCount] = {3, 7, 6};
  const int lamps[kSpecialCount] = {11, 22, 33};
  const bool goals_done = all_reached(s.goals, kGoalCount);
  for (int k = 0; k < kSpecialCount; ++k) {
    if (!goals_done) {
      rules_lights[lamps[k]] = 0;
      continue;
    }
    if (s.special_hits & (1u << targets[k])) s.specials[k] = true;
    rules_lights[lamps[k]] = rules_attente_cibles[targets[k]] > 0 ? t.fast
                             : s.specials[k]                      ? 0
                                                                  : t.slow;
  }
  if (!goals_done) return;
  rules_lights[25] = t.slow;
  // The goals and specials stay true during the light show, so only the running blink keeps the
  // 10000000 from being paid again. The show's last step comes after this test and ends the mode,
  // so no tick is left that could pay twice.
  if (all_reached(s.specials, kSpecialCount) && !rules_blink_running(s.light_show)) {
    rules_award(t, 10000000);
    rules_show(10000000, 80);
    rules_blink_start(s.light_show, 179);
  }
}

void special_mode(const RulesTickView& t) {
  Table2State& s = table2;
  // Tested in and out of the mode, because the call also runs the target's wait down.
  const bool body_hit = rules_hit_target(8, t.body_x, t.body_y) != 0;
  if (!s.special_mode) {
    if (body_hit) enter_special_mode(t);
    if (rules_attente_cibles[8] == 1) rules_cibles[8] = 1;
    // The hit that enters the mode returns here, so the body goal needs a second hit.
    return;
  }
  rules_lights[25] = 1;
  if (body_hit) rules_cibles[8] = 1;
  if (rules_attente_cibles[8] == 1) rules_cibles[8] = 1;
  const bool reached_now[kGoalCount] = {rules_rampe == 3, body_hit, rules_rampe == 2,
                                        rules_rampe == 4, rules_rampe == -5};
  const int lamps[kGoalCount] = {7, 12, 13, 30, 17};
  for (int k = 0; k < kGoalCount; ++k) {
    if (reached_now[k]) s.goals[k] = true;
    rules_lights[lamps[k]] = s.goals[k] ? 0 : t.slow;
  }
  special_targets(t);
  if (rules_blink_step(s.light_show, t, {7, 12, 13, 17, 24, 25, 30})) {
    rules_cibles[8] = 1;
    s.special_mode = false;
  }
}

void bumpers(const RulesTickView& t) {
  if (rules_collisionbumper != 1) return;
  if (!frenzy_running()) {
    rules_award(t, 5000);
    return;
  }
  rules_award(t, table2.bumper_value);
  // Compared with half the cap before doubling: hits pay 1000, 2000, 4000 and so on, the seventh
  // reaches 64000, and later ones stay there.
  table2.bumper_value =
      table2.bumper_value >= kBumperFrenzyCap / 2 ? kBumperFrenzyCap : table2.bumper_value * 2;
}

}  // namespace

// The order matters: drop_targets fills special_hits for special_mode, and frenzy_lights settles
// whether bumpers pays the frenzy value.
void rules_run_table2(const RulesTickView& t) {
  table2.special_hits = 0;
  rules_ring_jingles({-5}, {3}, {-6, -8, -9}, {-7, -10});
  kicker(t);
  rules_lights[46] = rules_shootagain >= 80 ? 1 : rules_shootagain >= 1 ? t.fast : 0;
  lanes(t);
  drop_targets(t);
  multiplier_ramp(t);
  frenzy_lights(t);
  extraball_ramp(t);
  lock1(t);
  special_mode(t);
  bumpers(t);
}

void rules_reset_table2() { state_restore(table2); }
