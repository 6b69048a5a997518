// Shared by the rules tick and the built-in rules of tables 1, 2 and 3: what one tick hands every
// built-in table, and the small vocabulary the tables are written in: awarding and showing
// scores, lamp blinks with their own countdowns, holding the ball.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "sim/internal/rules_state.h"
#include "sim/internal/rules_tick.h"
#include "sim/internal/sim_config.h"

struct RulesTickView {
  int32_t slow;            // slow blink phase of the tick, 0 or 1
  int32_t fast;            // fast blink phase of the tick, 0 or 1
  float frames;            // FRAMES: ticks per second
  int32_t multiplier;      // score multiplier of the tick
  int32_t ball_x, ball_y;  // the main ball's centre, truncated
  int32_t body_x, body_y;  // the pushed body's centre, truncated
};

// A lamp blink: the lamps follow the fast phase for the blink's ticks, then go out in the tick
// after them. `ticks` is 0 while no blink runs.
struct RulesBlink {
  int32_t ticks;
};

// Starts (or restarts) a blink of n ticks; a step in the same tick counts as its first tick.
void rules_blink_start(RulesBlink& blink, int32_t n);
// Sets the lamps for this tick; true in the tick the blink ends (the lamps then go out).
bool rules_blink_step(RulesBlink& blink, const RulesTickView& tick,
                      std::initializer_list<int> lamps);
// The same for the lamps first to last.
bool rules_blink_step_range(RulesBlink& blink, const RulesTickView& tick, int first, int last);
inline bool rules_blink_running(const RulesBlink& blink) { return blink.ticks > 0; }

// INCSCORE += v x the tick's multiplier.
void rules_award(const RulesTickView& tick, int32_t v);
// The display shows v (times the multiplier) for that many frames.
void rules_show(int32_t v, int32_t frames);
// The integer part of factor x FRAMES: the F-derived delays and windows.
int32_t rules_frames_ticks(const RulesTickView& tick, float factor);

// Integer distance from a position to an element's centre.
int32_t rules_distance_to(int32_t x, int32_t y, const PlayfieldElement& element);
// Captures the main ball in lock 1 (the camera shows it, a new ball waits at the plunger).
void rules_hold_in_lock1(const RulesTickView& tick);
// Keeps the main ball where it is for half a second (a short kicker stop).
void rules_hold_briefly(const RulesTickView& tick);

// Raises the sound requests whose ramp passages RAMPE holds this tick.
void rules_ring_jingles(std::initializer_list<int> jingle1, std::initializer_list<int> jingle2,
                        std::initializer_list<int> flip, std::initializer_list<int> cave);

void rules_set_lamps(int first, int last, int32_t value);
bool rules_lamps_all_lit(int first, int last);

// A count shown by a row of lamps: the lamps of the steps already made are lit and the next one
// follows the slow phase. lamps[0] is the first step's lamp.
void rules_show_ladder(int32_t count, const RulesTickView& tick, std::initializer_list<int> lamps);

// The built-in tables: one tick each, and the reset of their private counters.
void rules_run_table1(const RulesTickView& tick);
void rules_run_table2(const RulesTickView& tick);
void rules_run_table3(const RulesTickView& tick);
void rules_reset_table1();
void rules_reset_table2();
void rules_reset_table3();

// A scripted table's tick: flipper press edges, blink phases and lock-light countdowns for the
// script, then LOOP once per ball in play, with the multiball start and release around it.
void rules_run_scripted_tick(int32_t table_number, const RulesTickView& tick);
