// The built-in functions a table script calls: the rules' random source, the hit tests of lights,
// targets and locks, the lock lights and the display message. Each reads its arguments from the
// callee's parameter records; a number out of range returns 0 and changes nothing.
#include "sim/internal/rules_builtins.h"

#include <cstring>

#include "platform/numeric.h"
#include "sim/internal/rules_state.h"
#include "sim/internal/sim_config.h"
#include "sim/internal/sim_map.h"

// ---- Random source ------------------------------------------------------------------------------

extern uint32_t rules_random_state;  // sim_state.cpp

void rules_seed_random(uint32_t seed) { rules_random_state = seed; }

// A linear congruential generator giving 15-bit values, as a C runtime's rand() does.
int32_t rules_random() {
  rules_random_state = rules_random_state * 214013u + 2531011u;
  return static_cast<int32_t>(rules_random_state >> 16 & 0x7FFF);
}

// ---- Hit tests ----------------------------------------------------------------------------------

// The hit tests' reaches, squared: a hit is a squared distance, cut to a whole number, below
// them. A light is hit within 30 of the ball, a lock or lock light within 27, a target within 23.4.
constexpr int32_t RULES_LIGHT_HIT_SQUARED = 900;
constexpr int32_t RULES_LOCK_HIT_SQUARED = 729;
constexpr double RULES_TARGET_HIT_SQUARED = 547.56;

static int32_t builtin_squared_distance(const PlayfieldElement& e, float x, float y) {
  const double dx = x - static_cast<double>(e.x), dy = y - static_cast<double>(e.y);
  return plat_float_to_int(dx * dx + dy * dy);
}

static bool builtin_light_number(int32_t n) { return n >= 0 && n < RULES_LIGHT_COUNT; }

int32_t TESTE_LIGHTS(ScriptVariable* p) {
  const int32_t n = p[0].int_value;
  if (!builtin_light_number(n)) return 0;
  if (rules_light_countdowns[n] > 0) --rules_light_countdowns[n];
  if (rules_lights[n] == 0 && rules_la_balle_suit_trajec == -1 && rules_light_countdowns[n] == 0 &&
      builtin_squared_distance(sim_light_records[n], p[1].float_value, p[2].float_value) <
          RULES_LIGHT_HIT_SQUARED) {
    rules_light_countdowns[n] = 50;
    rules_lights[n] = 1;
    return 1;
  }
  return 0;
}

int32_t TESTE_LOCK(ScriptVariable* p) {
  const PlayfieldElement* locks[] = {&sim_lock1, &sim_lock2, &sim_lock3};
  const int32_t n = p[0].int_value;
  if (n < 1 || n > 3) return 0;
  return builtin_squared_distance(*locks[n - 1], p[1].float_value, p[2].float_value) <
         RULES_LOCK_HIT_SQUARED;
}

int32_t TESTE_LOCK_LIGHT(ScriptVariable* p) {
  const int32_t n = p[0].int_value;
  if (!builtin_light_number(n)) return 0;
  return builtin_squared_distance(sim_light_records[n], p[1].float_value, p[2].float_value) <
         RULES_LOCK_HIT_SQUARED;
}

int32_t TESTE_CIBLES(ScriptVariable* p) {
  const int32_t n = p[0].int_value;
  if (n < 0 || n >= RULES_TARGET_COUNT) return 0;
  if (rules_attente_cibles[n] > 0) --rules_attente_cibles[n];
  if (rules_cibles[n] == 1 && rules_la_balle_suit_trajec == -1 && rules_attente_cibles[n] == 0 &&
      builtin_squared_distance(sim_target_records[n], p[1].float_value, p[2].float_value) <
          RULES_TARGET_HIT_SQUARED) {
    rules_attente_cibles[n] = 100;
    rules_cibles[n] = 0;
    return 1;
  }
  return 0;
}

int32_t SET_LOCK_LIGHT(ScriptVariable* p) {
  const int32_t n = p[0].int_value;
  if (!builtin_light_number(n) || rules_lightlocks[n] != 0) return 0;
  for (int i = 0; i < rules_lock_count; ++i)
    if (rules_lock_list[i] == n) return 0;
  if (rules_lock_count >= RULES_LOCK_LIST_SIZE) return 0;  // a 17th lock light is ignored
  sim_draw_octagon(sim_light_records[n].x, sim_light_records[n].y, RULES_LOCK_OCTAGON_RADIUS,
                   SIM_CODE_WALL);
  rules_lock_list[rules_lock_count++] = n;
  rules_lights[n] = 1;
  return 0;
}

// ---- Random number and messages -----------------------------------------------------------------

int32_t RAND(ScriptVariable* p) {
  const int32_t bound = p[0].int_value;
  if (bound == 0) return 0;
  const int64_t value = rules_random();
  const int64_t magnitude = bound < 0 ? -int64_t{bound} : bound;
  return static_cast<int32_t>(value % magnitude);
}

int32_t MSG(ScriptVariable* p) {
  const int32_t wait = p[0].int_value;
  rules_message_ticks = wait != 0 ? wait : plat_float_to_int(1.5 * rules_frames);
  rules_message_value = p[1].int_value;
  const char* text = p[2].string_value ? p[2].string_value : "";
  std::strncpy(rules_message_text, text, RULES_MESSAGE_SIZE - 1);
  rules_message_text[RULES_MESSAGE_SIZE - 1] = '\0';
  return 0;
}

int32_t ENDMSG(ScriptVariable*) {
  rules_message_ticks = 0;
  rules_message_value = 0;
  rules_message_text[0] = '\0';
  return 0;
}
