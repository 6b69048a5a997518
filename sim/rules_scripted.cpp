// The tick of a scripted table: the script's LOOP runs once for the main ball, or once for every
// multiball ball in play, and this file places and releases the multiball balls around it.
// Every count the script can write (balls in play, captured balls) is bounded before it indexes
// the 16 multiball records.
#include <cmath>
#include <cstring>

#include "platform/numeric.h"
#include "script/script.h"
#include "sim/internal/rules_tables.h"
#include "sim/internal/sim_ball.h"
#include "sim/internal/sim_map.h"

constexpr int32_t RULES_RELEASE_TICKS = 150;

// The program of a scripted table, or null when it has no slot or failed to link (no LOOP).
static ScriptProgram* rules_table_program(int32_t table_number) {
  if (table_number < 4 || table_number >= SCR_PROGRAM_COUNT) return nullptr;
  ScriptProgram* program = &scr_programs[table_number];
  return program->linked && program->loop_function ? program : nullptr;
}

static void rules_run_loop(ScriptProgram* program, BallRecord* ball) {
  rules_host_record = ball;
  if (program) scr_run_function(program->loop_function, ball);
}

// ---- Multiball ----------------------------------------------------------------------------------

// The count never passes the records there are to hold the balls.
static void rules_add_ball_in_play() {
  rules_nbredebillesenjeu = rules_balls_in_play() + 1;
  if (rules_nbredebillesenjeu > SIM_MULTIBALL_COUNT) rules_nbredebillesenjeu = SIM_MULTIBALL_COUNT;
}

static void rules_take_captured_ball() {
  rules_nbredebillescapturees = plat_wrap_sub(rules_nbredebillescapturees, 1);
}

static void rules_drop_first_lock_light() {
  if (rules_lock_count <= 0) return;
  rules_lights[rules_lock_list[0]] = 0;
  std::memmove(rules_lock_list, rules_lock_list + 1,
               sizeof(rules_lock_list[0]) * static_cast<size_t>(rules_lock_count - 1));
  --rules_lock_count;
}

// A ball leaves the element from its centre, moving towards its second rectangle corner.
static void rules_place_ball_at(int32_t index, const PlayfieldElement& element) {
  if (index < 0 || index >= SIM_MULTIBALL_COUNT) return;  // no record left for it
  BallRecord& ball = sim_multiball_balls[index];
  std::memset(&ball, 0, sizeof ball);
  rules_ball_events[index] = {};
  ball.x = static_cast<float>(element.x);
  ball.y = static_cast<float>(element.y);
  ball.vx = static_cast<float>(plat_wrap_sub(element.x2, element.x));
  ball.vy = static_cast<float>(plat_wrap_sub(element.y2, element.y));
  ball.z = 0;
  ball.ramp = -1;
}

static void rules_copy_main_ball(int32_t count) {
  if (count > SIM_MULTIBALL_COUNT) count = SIM_MULTIBALL_COUNT;
  for (int32_t i = 0; i < count; ++i) {
    sim_multiball_balls[i] = sim_main_ball;
    rules_ball_events[i] = {};
  }
}

static void rules_erase_octagon_at(const PlayfieldElement& element) {
  sim_draw_octagon(element.x, element.y, RULES_LOCK_OCTAGON_RADIUS, SIM_CODE_FREE);
}

// The balls waiting in lock 1 and behind the lock lights come out: the first at once, the others
// one by one as the release countdown runs out.
static void rules_start_multiball_from_lock_lights(const RulesTickView& tick, int32_t n) {
  const int32_t lock_wait = rules_frames_ticks(tick, 2.0f);
  if (n == 1) rules_copy_main_ball(1);
  if (rules_balle_bloquee) {
    rules_erase_octagon_at(sim_lock1);
    rules_attente_balle_bloquee = lock_wait;
    rules_balle_bloquee = 0;
    rules_place_ball_at(n, sim_lock1);
    rules_take_captured_ball();
    rules_add_ball_in_play();
    ++n;
  }
  for (int32_t k = 0; k < rules_lock_count; ++k) {
    const int32_t light = rules_lock_list[k];
    rules_erase_octagon_at(sim_light_records[light]);
    rules_lightlocks[light] = plat_wrap_mul(lock_wait, k + 1);
    rules_place_ball_at(n + k, sim_light_records[light]);
  }
  rules_drop_first_lock_light();
  rules_add_ball_in_play();
  rules_take_captured_ball();
}

static void rules_start_multiball_from_lock1(const RulesTickView& tick, int32_t n) {
  if (n > 0) rules_copy_main_ball(n);
  if (rules_balle_bloquee) {
    rules_attente_balle_bloquee = rules_frames_ticks(tick, 2.0f);
    for (int32_t i = n; i < SIM_MULTIBALL_COUNT; ++i) rules_place_ball_at(i, sim_lock1);
    rules_erase_octagon_at(sim_lock1);
    rules_balle_bloquee = 0;
  } else {
    rules_copy_main_ball(SIM_MULTIBALL_COUNT);
  }
  rules_add_ball_in_play();
  rules_take_captured_ball();
}

static void rules_start_multiball(const RulesTickView& tick) {
  if (rules_nbredebillescapturees <= 0) {
    rules_lancer_multibilles = 0;
    return;
  }
  rules_release_countdown = RULES_RELEASE_TICKS;
  sim_main_ball.z = 0;
  sim_main_ball.ramp = -1;  // the copies follow no ramp
  rules_lancer_multibilles = -1;
  const int32_t n = rules_balls_in_play();
  if (rules_lock_count > 0)
    rules_start_multiball_from_lock_lights(tick, n);
  else
    rules_start_multiball_from_lock1(tick, n);
}

static void rules_release_captured_ball() {
  if (rules_nbredebillescapturees <= 0) return;
  if (rules_release_countdown > 0) {
    --rules_release_countdown;
    return;
  }
  rules_drop_first_lock_light();
  rules_take_captured_ball();
  rules_add_ball_in_play();
  rules_release_countdown = RULES_RELEASE_TICKS;
}

static void rules_run_multiball_loops(ScriptProgram* program) {
  const int count = rules_balls_in_play();
  for (int i = 0; i < count; ++i) {
    BallRecord& ball = sim_multiball_balls[i];
    rules_rampe = ball.rampe;
    rules_collisionbumper = ball.bumper_hit;
    rules_collisionflipper = ball.flipper_hit;
    rules_numero = i;
    rules_run_loop(program, &ball);
  }
}

// ---- The scripted tick --------------------------------------------------------------------------

// A press shows as a change of the flipper's speed by more than 0.075 towards a positive speed;
// the flag lasts the one tick in which the change is seen.
static int32_t rules_flipper_press(float speed, float& seen) {
  if (!(std::fabs(speed - seen) > 0.075)) return 0;
  seen = speed;
  return speed > 0 ? 1 : 0;
}

void rules_run_scripted_tick(int32_t table_number, const RulesTickView& tick) {
  ScriptProgram* program = rules_table_program(table_number);
  // Scripts add their own scores unmultiplied; the display must not scale them by a value a
  // built-in table left behind.
  rules_current_multiplier = 1;
  rules_flipperdroit = rules_flipper_press(sim_flipper_right_speed, rules_right_speed_seen);
  rules_flippergauche = rules_flipper_press(sim_flipper_left_speed, rules_left_speed_seen);
  rules_cligno = tick.slow;
  rules_cligno2 = tick.fast;
  for (int32_t& wait : rules_lightlocks)
    if (wait > 0) --wait;
  rules_host_record = &sim_main_ball;
  if (rules_lancer_multibilles == 0) rules_run_loop(program, &sim_main_ball);
  if (rules_lancer_multibilles == -1) {
    rules_release_captured_ball();
    rules_run_multiball_loops(program);
  }
  if (rules_lancer_multibilles > 0) rules_start_multiball(tick);
}
