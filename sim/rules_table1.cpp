// The built-in rules of table 1: lock 1 capture, two drop-target banks, bonus targets lighting
// the way to the million, the jackpot and super jackpot on the ramps, the lane blinks, the ramp-2
// double, the shoot-again lights, the ramp-3 multiplier ladder and the ramp-4 extra ball.
#include "sim/internal/rules_tables.h"

#include "platform/library_state.h"

namespace {

struct Table1State {
  RulesBlink upper_bank;  // targets 6 to 9, lamps 19 to 22
  RulesBlink lower_bank;  // targets 0 to 2, lamps 24 to 26
  int32_t jackpot_countdown;
  int32_t super_jackpot;  // 1 armed; negative after the payout, counting back to 0
  RulesBlink lane9;       // lamp 43
  RulesBlink lane7;       // lamp 42
  int32_t ramp2_state;    // 1 after the first pass; negative after the double, counting back up
  int32_t extraball_state;
  int32_t ramp3_count;
  int32_t ramp4_count;
};

VELLORAN_STATE(sim) Table1State table1;

bool hit(const RulesTickView& t, int target) {
  return rules_hit_target(target, t.ball_x, t.ball_y) != 0;
}

void lock1(const RulesTickView& t) {
  if (rules_balle_bloquee == 0) {
    if (rules_attente_balle_bloquee > 0) --rules_attente_balle_bloquee;
    if (rules_attente_balle_bloquee == 0 && rules_distance_to(t.ball_x, t.ball_y, sim_lock1) < 30) {
      rules_attente_balle_bloquee = rules_frames_ticks(t, 2.0f);
      rules_hold_in_lock1(t);
    }
  }
  rules_lights[9] = rules_balle_bloquee ? 1 : 0;
}

// A bank of drop targets: each down target lights its lamp; the whole bank down blinks the lamps,
// then stands the bank up again and pays its bonus the first time (its award lamp stays lit).
void bank(const RulesTickView& t, RulesBlink& blink, int first_target, int first_lamp, int count,
          int award_lamp, int group_lamp, int32_t bonus) {
  bool all_down = true;
  for (int k = 0; k < count; ++k) {
    const bool down = rules_cibles[first_target + k] == 0;
    rules_lights[first_lamp + k] = down ? 1 : 0;
    all_down = all_down && down;
  }
  if (all_down && !rules_blink_running(blink)) rules_blink_start(blink, 99);
  if (!rules_blink_step_range(blink, t, first_lamp, first_lamp + count - 1)) return;
  for (int k = 0; k < count; ++k) rules_cibles[first_target + k] = 1;
  if (rules_lights[award_lamp] == 0) rules_award(t, bonus);
  rules_lights[award_lamp] = rules_lights[group_lamp] = 1;
}

// A target whose lamp pays a bonus while it is out and lights one lamp of the special group;
// with `rearm` the lamp blinks while the target is down and the target stands up again.
void bonus_target(const RulesTickView& t, int target, int lamp, int group_lamp, int32_t bonus,
                  bool rearm) {
  if (hit(t, target)) {
    rules_award(t, 50000);
    if (rules_lights[lamp] == 0) rules_award(t, bonus);
    rules_lights[lamp] = rules_lights[group_lamp] = 1;
  }
  if (!rearm) return;
  const int32_t wait = rules_attente_cibles[target];
  if (wait == 1) {
    rules_lights[lamp] = 1;
    rules_cibles[target] = 1;
  } else if (wait > 0) {
    rules_lights[lamp] = t.fast;
  }
}

bool special_group_lit() { return rules_lamps_all_lit(32, 37); }

void million_target(const RulesTickView& t) {
  rules_lights[44] = special_group_lit() && rules_lights[38] != 1 ? t.slow : 0;
  if (hit(t, 5)) {
    rules_award(t, 50000);
    if (special_group_lit() && rules_lights[38] != 1) {
      rules_award(t, 1000000);
      rules_show(1000000, 70);
      rules_lights[38] = 1;
      rules_jinglespecial = 1;
    }
  }
  if (rules_attente_cibles[5] == 1) rules_cibles[5] = 1;
}

void jackpot(const RulesTickView& t) {
  Table1State& s = table1;
  if (!(rules_lights[38] && special_group_lit())) {
    rules_lights[40] = rules_lights[41] = 0;
    return;
  }
  if (s.jackpot_countdown > 0) {
    --s.jackpot_countdown;
    rules_lights[25] = rules_lights[39] = t.fast;
    if (hit(t, 1)) rules_award(t, 10000000);
    if (s.jackpot_countdown == 0) {
      rules_lights[23] = rules_lights[25] = 0;
      rules_set_lamps(27, 39, 0);
      for (int target : {1, 3, 4, 5, 10, 11}) rules_cibles[target] = 1;
    }
  }
  rules_lights[40] = s.super_jackpot == 1 ? 1 : t.slow;
  rules_lights[41] = t.slow;
  if (s.super_jackpot < 0) {
    const int32_t lamp = ++s.super_jackpot == 0 ? 0 : t.fast;
    rules_lights[40] = rules_lights[41] = lamp;
  }
}

void jackpot_ramps(const RulesTickView& t) {
  Table1State& s = table1;
  if (!rules_lamps_all_lit(32, 38)) return;
  if (rules_rampe == -8) {
    rules_award(t, 2000000);
    rules_show(2000000, 70);
    s.super_jackpot = 1;
  } else if (rules_rampe == -6 && s.super_jackpot == 1) {
    rules_award(t, 4000000);
    rules_show(4000000, 70);
    s.super_jackpot = -100;
    s.jackpot_countdown = rules_frames_ticks(t, 15.0f);
  }
}

void lanes(const RulesTickView& t) {
  Table1State& s = table1;
  // These blinks start in the tick after the passage.
  rules_blink_step(s.lane9, t, {43});
  rules_blink_step(s.lane7, t, {42});
  if (rules_rampe == 9 || rules_rampe == -9) {
    rules_award(t, 10000);
    rules_blink_start(s.lane9, 100);
  }
  if (rules_rampe == 7 || rules_rampe == -7) {
    rules_award(t, 10000);
    rules_blink_start(s.lane7, 100);
  }
}

void ramp2(const RulesTickView& t) {
  int32_t& state = table1.ramp2_state;
  if (state < 0) ++state;
  if (rules_rampe == 2) {
    rules_award(t, state == 0 ? 20000 : 40000);
    state = state == 0 ? 1 : -100;
  }
  if (state > 0) {
    rules_lights[8] = 1;
    rules_lights[7] = t.slow;
  } else if (state < 0) {
    rules_lights[7] = rules_lights[8] = t.fast;
  } else {
    rules_lights[7] = 0;
    rules_lights[8] = t.slow;
  }
}

void shoot_again_lights(const RulesTickView& t) {
  for (int light = 3; light <= 6; ++light)
    if (rules_hit_light(light, t.ball_x, t.ball_y)) rules_award(t, 20000);
  if (rules_lamps_all_lit(3, 6) && rules_shootagain >= 0) {
    rules_shootagain = -100;
    rules_set_lamps(3, 6, t.fast);
  } else if (rules_shootagain < -1) {
    // Reaching -1 earns the shoot-again; the lights go out once and may be lit again.
    rules_set_lamps(3, 6, ++rules_shootagain == -1 ? 0 : t.fast);
  }
  rules_lights[45] = rules_shootagain > 80 ? 1 : rules_shootagain >= 1 ? t.fast : 0;
  rules_lights[18] = rules_shootagain < 0 ? t.slow : 0;
}

void multiplier_ramp(const RulesTickView& t) {
  int32_t& count = table1.ramp3_count;
  if (count < 0) ++count;
  if (rules_rampe == 3) {
    rules_award(t, 10000);
    if (count >= 0 && ++count == 4) {
      if (rules_multi < 4) ++rules_multi;
      count = -100;
      rules_multiplier_message_ticks = 80;
    }
  }
  if (count < 0)
    rules_set_lamps(10, 13, t.fast);
  else
    rules_show_ladder(count, t, {13, 12, 11, 10});
}

void extraball_ramp(const RulesTickView& t) {
  Table1State& s = table1;
  if (s.extraball_state < 0) ++s.extraball_state;
  rules_lights[14] = s.extraball_state > 0 ? t.slow : s.extraball_state < 0 ? t.fast : 0;
  int32_t& count = s.ramp4_count;
  if (count < 0) ++count;
  if (rules_rampe == 4 && count >= 0) {
    ++count;
    if (count == 1) {
      rules_award(t, 80000);
      rules_show(80000, 80);
    } else if (count == 2) {
      rules_award(t, 100000);
      rules_show(100000, 80);
      s.extraball_state = 1;
    } else {
      if (s.extraball_state > 0) {
        rules_extraball = 1;
        rules_extraball_message_ticks = 100;
        s.extraball_state = -100;
      }
      count = -100;
    }
  }
  if (count < 0)
    rules_set_lamps(15, 17, t.fast);
  else
    rules_show_ladder(count, t, {15, 16, 17});
}

}  // namespace

void rules_run_table1(const RulesTickView& t) {
  rules_ring_jingles({3}, {4}, {-6, -8}, {-7, -9});
  lock1(t);
  for (int target = 6; target <= 9; ++target)
    if (hit(t, target)) rules_award(t, 10000);
  bank(t, table1.upper_bank, 6, 19, 4, 23, 35, 150000);
  bonus_target(t, 10, 31, 32, 50000, true);
  bonus_target(t, 3, 30, 33, 75000, true);
  bonus_target(t, 11, 28, 36, 250000, true);
  bonus_target(t, 4, 29, 37, 500000, false);
  million_target(t);
  if (hit(t, 0)) rules_award(t, 10000);
  if (table1.jackpot_countdown == 0 && hit(t, 1)) rules_award(t, 10000);
  if (hit(t, 2)) rules_award(t, 10000);
  bank(t, table1.lower_bank, 0, 24, 3, 27, 34, 100000);
  jackpot(t);
  jackpot_ramps(t);
  lanes(t);
  ramp2(t);
  shoot_again_lights(t);
  multiplier_ramp(t);
  extraball_ramp(t);
  for (int k = 1; k <= 4; ++k) rules_lights[45 + k] = rules_multi == k ? t.slow : 0;
  if (rules_collisionbumper == 1) rules_award(t, 5000);
}

void rules_reset_table1() { state_restore(table1); }
