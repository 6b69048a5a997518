// The common part of every rules tick (blink phases, the score roll-up, the best-score flag), the
// built-in tables' hit tests and the small helpers their rules are written with.
#include "sim/internal/rules_tick.h"

#include <cmath>

#include "platform/numeric.h"
#include "script/script.h"
#include "sim/internal/rules_tables.h"
#include "sim/sim_imports.h"

// ---- Helpers of the built-in tables -------------------------------------------------------------

void rules_blink_start(RulesBlink& blink, int32_t n) { blink.ticks = n > 0 ? n + 1 : 0; }

// A blink started with n runs n + 1 steps: with 100, one hundred steps show the fast phase, and
// the last turns the lamps off and returns true. An idle blink leaves the lamps alone, so values
// written before the step then stand.
bool rules_blink_step(RulesBlink& blink, const RulesTickView& tick,
                      std::initializer_list<int> lamps) {
  if (blink.ticks <= 0) return false;
  const bool ends = --blink.ticks == 0;
  for (int lamp : lamps) rules_lights[lamp] = ends ? 0 : tick.fast;
  return ends;
}

bool rules_blink_step_range(RulesBlink& blink, const RulesTickView& tick, int first, int last) {
  if (blink.ticks <= 0) return false;
  const bool ends = --blink.ticks == 0;
  for (int lamp = first; lamp <= last; ++lamp) rules_lights[lamp] = ends ? 0 : tick.fast;
  return ends;
}

// Points are queued in rules_incscore, and rules_roll_up_score moves them into the score over the
// following ticks. With multiplier 4, an award of 50000 queues 200000; both operations wrap on
// overflow.
void rules_award(const RulesTickView& tick, int32_t v) {
  rules_incscore = plat_wrap_add(rules_incscore, plat_wrap_mul(v, tick.multiplier));
}

void rules_show(int32_t v, int32_t frames) {
  rules_valeur_bonus = v;
  rules_ibonus = frames;
}

int32_t rules_frames_ticks(const RulesTickView& tick, float factor) {
  return plat_float_to_int(static_cast<double>(factor) * tick.frames);
}

// The integer square root of the integer squared distance, as the built-in tables measure it.
static int32_t rules_integer_distance(int32_t x, int32_t y, int32_t cx, int32_t cy) {
  const double dx = static_cast<double>(x) - cx, dy = static_cast<double>(y) - cy;
  return plat_float_to_int(std::sqrt(dx * dx + dy * dy));
}

int32_t rules_distance_to(int32_t x, int32_t y, const PlayfieldElement& element) {
  return rules_integer_distance(x, y, element.x, element.y);
}

void rules_hold_in_lock1(const RulesTickView& tick) {
  rules_balle_bloquee = 1;
  rules_translation = RULES_TRANSLATION_ASKED;
  rules_vitesse = 0.0f;
  rules_lancer_balle = RULES_LAUNCH_SERVE;
  rules_tx = static_cast<float>(tick.ball_x);
  rules_ty = static_cast<float>(tick.ball_y);
  rules_inctranslation = 4;
}

void rules_hold_briefly(const RulesTickView& tick) {
  rules_ball_hold = rules_frames_ticks(tick, 0.5f);
  rules_ball_hold_x = sim_main_ball.x;
  rules_ball_hold_y = sim_main_ball.y;
}

static void rules_ring_if_passed(int32_t& request, std::initializer_list<int> passages) {
  for (int passage : passages)
    if (rules_rampe == passage) request = 1;
}

void rules_ring_jingles(std::initializer_list<int> jingle1, std::initializer_list<int> jingle2,
                        std::initializer_list<int> flip, std::initializer_list<int> cave) {
  rules_ring_if_passed(rules_jingle1, jingle1);
  rules_ring_if_passed(rules_jingle2, jingle2);
  rules_ring_if_passed(rules_jingleflip, flip);
  rules_ring_if_passed(rules_jinglecave, cave);
}

void rules_set_lamps(int first, int last, int32_t value) {
  for (int i = first; i <= last; ++i) rules_lights[i] = value;
}

bool rules_lamps_all_lit(int first, int last) {
  // An empty range counts as all lit, and a lamp in the lit phase of a blink counts as lit too.
  for (int i = first; i <= last; ++i)
    if (rules_lights[i] == 0) return false;
  return true;
}

void rules_show_ladder(int32_t count, const RulesTickView& tick, std::initializer_list<int> lamps) {
  int32_t step = 0;
  for (int lamp : lamps) {
    // With lamps 10, 9, 8 and count 1, lamp 10 is lit, 9 blinks slowly as the next step and 8 is
    // off. A count past the end lights them all; a negative one lights none.
    rules_lights[lamp] = step < count ? 1 : step == count ? tick.slow : 0;
    ++step;
  }
}

// ---- Hit tests ----------------------------------------------------------------------------------

int32_t rules_hit_target(int32_t i, int32_t x, int32_t y) {
  if (i < 0 || i >= RULES_TARGET_COUNT) return 0;
  int32_t& wait = rules_attente_cibles[i];
  // The wait runs down on every call, wherever the ball is, so a target has to be tested once per
  // tick: a second call would halve its wait, and skipping the call would freeze it.
  if (wait > 0) --wait;
  const int32_t d = rules_distance_to(x, y, sim_target_records[i]);
  if (rules_cibles[i] != 1 || rules_la_balle_suit_trajec != -1 || wait != 0 || !(d < 29.9))
    return 0;
  // The target stays down until other code sets it back to 1; the end of the wait alone does not
  // raise it.
  rules_cibles[i] = 0;
  wait = 130;
  return 1;
}

int32_t rules_hit_light(int32_t i, int32_t x, int32_t y) {
  if (i < 0 || i >= RULES_LIGHT_COUNT) return 0;
  int32_t& countdown = rules_light_countdowns[i];
  if (countdown > 0) --countdown;
  const int32_t d = rules_distance_to(x, y, sim_light_records[i]);
  // A lit lamp cannot be hit, so a light counts again only after it has been turned off and its
  // countdown of 50 calls has run out.
  if (rules_lights[i] != 0 || rules_la_balle_suit_trajec != -1 || countdown != 0 || d >= 30)
    return 0;
  rules_lights[i] = 1;
  countdown = 50;
  return 1;
}

// ---- The tick -----------------------------------------------------------------------------------

// Advances both blink counters and gives the tick's slow and fast phases.
static void rules_advance_blinks(RulesTickView& tick) {
  // With 60 frames p1 is 122: the counter takes the 62 even values from 0 to 122, and slow is 1
  // for the 31 of them below 61. p2 is 22, giving 23 values, and fast is 1 for the first 11.
  const int32_t p1 = plat_float_to_int(2.0 * tick.frames + 2.0);
  const int32_t p2 = plat_float_to_int(tick.frames / 3.0 + 2.0);
  rules_blink_counter = plat_wrap_add(rules_blink_counter, 2);
  if (rules_blink_counter > p1) rules_blink_counter = 0;
  rules_blink_counter2 = plat_wrap_add(rules_blink_counter2, 1);
  if (rules_blink_counter2 > p2) rules_blink_counter2 = 0;
  tick.slow = rules_blink_counter < p1 / 2 ? 1 : 0;
  tick.fast = rules_blink_counter2 < p2 / 2 ? 1 : 0;
}

static void rules_roll_up_score() {
  // Larger amounts go over by a twentieth per tick: 50000 gives 2500, then 47500 gives 2375.
  // Integer division would give 0 for amounts under 20, so the last 50 or less go over at once, as
  // does a negative amount.
  if (rules_incscore <= 50) {
    rules_score = plat_wrap_add(rules_score, rules_incscore);
    rules_incscore = 0;
  } else {
    const int32_t part = rules_incscore / 20;
    rules_score = plat_wrap_add(rules_score, part);
    rules_incscore -= part;
  }
  // The flag lets the best-score request be raised once, however far the score climbs past the
  // record afterwards.
  if (rules_score > rules_best_high_score && rules_best_score_flag == 0) {
    rules_bestscore = 1;
    rules_best_score_flag = 1;
  }
}

static void rules_run_builtin_table(int32_t number, RulesTickView& tick) {
  // The table number, less one, indexes this array, so it must be 1 to 3, as rules_run_tick makes
  // sure.
  static const int32_t multipliers[3][RULES_MULTIPLIER_COUNT] = {
      {1, 2, 4, 8, 10, 10}, {1, 2, 4, 6, 10, 10}, {1, 2, 4, 6, 6, 6}};
  for (int i = 0; i < RULES_MULTIPLIER_COUNT; ++i)
    rules_multipliers[i] = multipliers[number - 1][i];
  // Fixed before the rules run: a rise of rules_multi during this tick counts for awards from the
  // next tick on.
  rules_current_multiplier = rules_multipliers[rules_multi_index()];
  tick.multiplier = rules_current_multiplier;
  tick.ball_x = plat_float_to_int(sim_main_ball.x);
  tick.ball_y = plat_float_to_int(sim_main_ball.y);
  tick.body_x = plat_float_to_int(sim_pushed_body.x);
  tick.body_y = plat_float_to_int(sim_pushed_body.y);
  if (number == 1) rules_run_table1(tick);
  if (number == 2) rules_run_table2(tick);
  if (number == 3) rules_run_table3(tick);
}

void rules_run_tick(int row) {
  const int32_t number = sim_table_number(row);
  RulesTickView tick = {};
  tick.frames = rules_frames;
  tick.multiplier = 1;
  rules_advance_blinks(tick);
  // Numbers outside the built-in tables and the script program slots have no rules.
  if (number >= 1 && number <= 3)
    rules_run_builtin_table(number, tick);
  else if (number > 3 && number < SCR_PROGRAM_COUNT)
    rules_run_scripted_tick(number, tick);
  // Comes after the rules, so points the built-in tables award in this tick already start to roll
  // in.
  rules_roll_up_score();
}

void rules_reset_builtin_counters() {
  // Every table's counters are cleared on any reset, so a table played in the attract mode leaves
  // no blink running behind the next one.
  rules_reset_table1();
  rules_reset_table2();
  rules_reset_table3();
}
