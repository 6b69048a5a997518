// The built-in rules of table 3: a bank of four targets raising the multiplier, the special mode
// entered through the pushed body's target and ending on the wheel (a lamp that runs back and
// forth and pays where it stops, up to the jackpot window), lock 1, the lane blinks, the ramp-2
// ladder with its window, and the target-5 ladder to an extra ball.
#include "sim/internal/rules_builtins.h"
#include "sim/internal/rules_tables.h"

#include "platform/library_state.h"

namespace {

constexpr int kGoalCount = 4;
constexpr int kWheelPositions = 5;
constexpr int32_t kWheelStepDelay = 15;
const int kWheelLamps[kWheelPositions] = {19, 20, 33, 34, 35};

enum WheelPhase { kWheelIdle, kWheelTurning, kWheelStopped };

struct Table3State {
  RulesBlink bank;        // lamps 7 to 10
  RulesBlink wheel_lamp;  // the lamp the wheel stopped on, with lamp 18
  int32_t wheel_lamp_number;
  int32_t special_state;  // 0 outside the mode, negative counting up to it, 1 in it
  bool goals[kGoalCount];
  bool lock_enabled;
  WheelPhase wheel_phase;
  int32_t wheel_steps, wheel_position, wheel_direction, wheel_delay;
  int32_t jackpot_delay;  // negative after the 2000000 hit, counting up to the window
  bool jackpot_open;
  int32_t jackpot_window;
  RulesBlink lock_lamp;   // lamp 21
  RulesBlink lanes[3];    // lamps 29, 30, 27 for RAMPE -5, -6, -7
  int32_t ramp2_count;    // negative while the ramp-2 window is open
  RulesBlink ramp2_lamp;  // lamp 11
  int32_t target5_count;
  int32_t target5_window;
};

VELLORAN_STATE(sim) Table3State table3;

void bank(const RulesTickView& t) {
  Table3State& s = table3;
  bool all_down = true;
  for (int target = 0; target < 4; ++target) {
    if (rules_hit_target(target, t.ball_x, t.ball_y)) {
      rules_award(t, 10000);
      rules_lights[7 + target] = 1;
    }
    all_down = all_down && rules_cibles[target] == 0;
  }
  if (all_down && !rules_blink_running(s.bank)) {
    if (rules_multi < 3) ++rules_multi;
    rules_blink_start(s.bank, 99);
  }
  if (rules_blink_running(s.bank)) {
    rules_blink_step_range(s.bank, t, 7, 10);
    for (int target = 0; target < 4; ++target) rules_cibles[target] = 1;
  }
  rules_lights[23] = rules_multi == 1 ? 1 : 0;
  rules_lights[25] = rules_multi == 2 ? 1 : 0;
  rules_lights[24] = rules_multi == 3 ? 1 : 0;
}

void end_special_mode() {
  Table3State& s = table3;
  s.special_state = 0;
  s.wheel_phase = kWheelIdle;
  s.jackpot_delay = 0;
  s.jackpot_open = false;
  s.jackpot_window = 0;
}

void start_wheel() {
  Table3State& s = table3;
  s.lock_enabled = true;
  s.wheel_steps = 16 + rules_random() % 16;
  s.wheel_position = 2;
  s.wheel_direction = 1;
  s.wheel_delay = kWheelStepDelay;
  s.wheel_phase = kWheelTurning;
}

// One tick of the turning wheel: it moves every 16 ticks and turns back at both ends.
void turn_wheel(const RulesTickView& t) {
  Table3State& s = table3;
  if (s.wheel_delay > 0) {
    --s.wheel_delay;
  } else {
    --s.wheel_steps;
    s.wheel_position += s.wheel_direction;
    if (s.wheel_position >= kWheelPositions || s.wheel_position < 0) {
      s.wheel_direction = -s.wheel_direction;
      s.wheel_position += 2 * s.wheel_direction;
    }
    s.wheel_delay = kWheelStepDelay;
    if (s.wheel_steps <= 0) {
      s.wheel_phase = kWheelStopped;
      s.wheel_lamp_number = kWheelLamps[s.wheel_position];
      rules_blink_start(s.wheel_lamp, 99);
    }
  }
  for (int k = 0; k < kWheelPositions; ++k)
    rules_lights[kWheelLamps[k]] = k == s.wheel_position ? 1 : 0;
  rules_lights[22] = t.slow;
}

void close_jackpot() {
  end_special_mode();
  rules_lights[36] = rules_lights[17] = rules_lights[18] = 0;
}

// Where the wheel stopped: the sides pay at once; the middle opens the way to the jackpot.
void wheel_payout(const RulesTickView& t) {
  Table3State& s = table3;
  const int32_t position = s.wheel_position;
  if (position != 2) {
    const int32_t award = position == 0 || position == 4 ? 50000 : 200000;
    rules_award(t, award);
    rules_show(award, 80);
    end_special_mode();
    return;
  }
  rules_lights[18] = t.slow;
  const bool body_hit = rules_hit_target(4, t.body_x, t.body_y) != 0;
  if (!s.jackpot_open) {
    if (s.jackpot_delay == 0 && body_hit) {
      rules_award(t, 2000000);
      rules_show(2000000, 80);
      s.jackpot_delay = -20;
    }
    if (s.jackpot_delay < 0) {
      rules_lights[36] = rules_lights[17] = t.fast;
      if (++s.jackpot_delay == 0) {
        rules_cibles[4] = 1;
        s.jackpot_open = true;
        s.jackpot_window = rules_frames_ticks(t, 20.0f);
      }
    }
    if (!s.jackpot_open) return;
  }
  // The window counts from the tick it opens (target 4, down until then, cannot be hit in it).
  --s.jackpot_window;
  rules_lights[36] = rules_lights[17] = t.fast;
  if (body_hit) {
    rules_award(t, 10000000);
    rules_show(10000000, 80);
    end_special_mode();
  } else if (s.jackpot_window <= 0) {
    close_jackpot();
  }
}

void special_mode(const RulesTickView& t) {
  Table3State& s = table3;
  // Outside the mode, counting up to it included, target 4 is tested, so that its re-arm
  // countdown runs on while the mode comes.
  if (s.special_state <= 0) {
    if (rules_hit_target(4, t.body_x, t.body_y)) {
      s.special_state = -100;
      for (bool& goal : s.goals) goal = false;
    } else if (s.special_state < 0 && ++s.special_state == 0) {
      s.special_state = 1;
      rules_cibles[4] = 1;
      rules_jinglespecial = 1;
    }
  }
  if (s.special_state == 1) {
    rules_lights[18] = 1;
    const bool reached_now[kGoalCount] = {rules_rampe == 3, rules_rampe == 2, rules_rampe == -7,
                                          rules_rampe == -5};
    const int lamps[kGoalCount] = {5, 12, 26, 31};
    bool all = true;
    for (int k = 0; k < kGoalCount; ++k) {
      if (reached_now[k]) s.goals[k] = true;
      rules_lights[lamps[k]] = s.goals[k] ? 0 : t.fast;
      all = all && s.goals[k];
    }
    if (s.wheel_phase == kWheelTurning)
      turn_wheel(t);
    else if (s.wheel_phase == kWheelStopped)
      wheel_payout(t);
    else if (all)
      start_wheel();  // it turns from the next tick
  }
  rules_lights[22] = s.lock_enabled ? t.slow : 0;
}

void lock1(const RulesTickView& t) {
  Table3State& s = table3;
  if (rules_balle_bloquee == 0) {
    if (rules_attente_balle_bloquee > 0) --rules_attente_balle_bloquee;
    if (rules_attente_balle_bloquee == 0 && rules_distance_to(t.ball_x, t.ball_y, sim_lock1) < 20) {
      rules_attente_balle_bloquee = rules_frames_ticks(t, 2.0f);
      if (s.lock_enabled) {
        rules_hold_in_lock1(t);
      } else {
        rules_hold_briefly(t);
        rules_award(t, 50000);
        rules_blink_start(s.lock_lamp, 99);
      }
    }
  }
  rules_blink_step_range(s.lock_lamp, t, 21, 21);
  if (rules_balle_bloquee) rules_lights[22] = 1;
}

void lanes(const RulesTickView& t) {
  const int passages[3] = {-5, -6, -7};
  const int lamps[3] = {29, 30, 27};
  for (int k = 0; k < 3; ++k) {
    if (rules_rampe == passages[k]) {
      rules_award(t, 50000);
      rules_blink_start(table3.lanes[k], 99);
    }
    rules_blink_step_range(table3.lanes[k], t, lamps[k], lamps[k]);
  }
}

void ramp2(const RulesTickView& t) {
  Table3State& s = table3;
  int32_t& count = s.ramp2_count;
  if (rules_rampe == 2) {
    if (count < 0) {
      rules_award(t, 500000);
      rules_show(500000, 80);
      count = 0;
      rules_blink_start(s.ramp2_lamp, 100);
    } else {
      const int32_t awards[4] = {50000, 80000, 150000, 250000};
      ++count;
      if (count <= 4) {
        rules_award(t, awards[count - 1]);
        rules_show(awards[count - 1], 70);
      }
      if (count >= 4) count = -rules_frames_ticks(t, 30.0f);
    }
  }
  if (count < 0) {
    ++count;
    rules_lights[11] = t.slow;
    const bool early = count < 100.0f - 30.0f * t.frames;
    rules_set_lamps(13, 16, early ? t.fast : 0);
  } else {
    rules_lights[11] = 0;
    rules_show_ladder(count, t, {16, 15, 14, 13});
  }
  rules_blink_step_range(s.ramp2_lamp, t, 11, 11);
}

void target5(const RulesTickView& t) {
  Table3State& s = table3;
  int32_t& count = s.target5_count;
  rules_cibles[5] = 1;
  if (count < 0) ++count;
  if (s.target5_window > 0 && --s.target5_window == 0 && count == 3) count = 0;
  if (rules_hit_target(5, t.ball_x, t.ball_y) && count >= 0) {
    ++count;
    if (count <= 3) {
      const int32_t award = 50000 * count;
      rules_award(t, award);
      rules_show(award, 70);
      if (count == 3) {
        const int32_t window = rules_frames_ticks(t, 7.0f);
        s.target5_window = window > 0 ? window : 1;
      }
    } else {
      rules_extraball = 1;
      rules_extraball_message_ticks = 100;
      count = -100;
      s.target5_window = 0;
    }
  }
  rules_lights[37] = s.target5_window > 0 ? t.fast : 0;
  for (int k = 1; k <= 4; ++k) rules_lights[k] = count < 0 ? t.fast : k <= count ? 1 : 0;
}

}  // namespace

void rules_run_table3(const RulesTickView& t) {
  rules_ring_jingles({2}, {3}, {-5, -7}, {-6, -8});
  rules_lights[32] = rules_shootagain >= 80 ? 1 : rules_shootagain >= 1 ? t.fast : 0;
  rules_lights[6] = t.slow;
  bank(t);
  rules_blink_step(table3.wheel_lamp, t, {table3.wheel_lamp_number, 18});
  special_mode(t);
  lock1(t);
  lanes(t);
  ramp2(t);
  target5(t);
  if (rules_collisionbumper == 1) rules_award(t, 5000);
}

void rules_reset_table3() { state_restore(table3); }
