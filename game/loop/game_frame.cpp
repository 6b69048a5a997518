// Frame timing: the step is the time since the previous frame in 17 ms units, smoothed with a
// fifth of the new value, so one slow frame moves the game only a little.
#include "game/loop/game_frame.h"

#include <algorithm>
#include <cmath>

#include "platform/win32.h"
#include "sim/sim.h"

namespace {

constexpr float GAME_STEP_MS = 17.0f;

int64_t game_counter_now() {
  LARGE_INTEGER now = {};
  game_read_counter(&now);
  return now.QuadPart;
}

}  // namespace

void game_restart_timer() {
  LARGE_INTEGER frequency = {};
  game_read_frequency(&frequency);
  game_timer_frequency = frequency.QuadPart > 0 ? frequency.QuadPart : 1;
  game_timer_start = game_counter_now();
}

void game_carry_ticks() {
  // Lowering by whole units one at a time and at once give the same float (each subtraction is
  // exact); at once, a huge value after a stalled clock cannot hang the frame.
  if (!std::isfinite(game_tick_accumulator)) game_tick_accumulator = 1.0f;
  if (game_tick_accumulator > 1.0f)
    game_tick_accumulator -= std::ceil(game_tick_accumulator - 1.0f);
}

namespace {

float game_smooth_step() {
  int64_t now = game_counter_now();
  float milliseconds = static_cast<float>((now - game_timer_start) * 1000) /
                       static_cast<float>(game_timer_frequency);
  game_timer_start = now;
  // Bounded before the smoothing, a stall moves the step as a slow frame does; the previous step
  // is bounded too, as the logo intro smooths its own.
  const float raw_step = std::clamp(milliseconds / GAME_STEP_MS, 0.0f, GAME_MAX_FRAME_STEP);
  const float previous = std::clamp(game_frame_step, 0.0f, GAME_MAX_FRAME_STEP);
  game_frame_step = raw_step * 0.2f + previous * 0.8f;
  const float s = game_frame_step;
  sim_speed_factor = s * sim_speed_multiplier;
  return s;
}

}  // namespace

float game_measure_step() {
  const float s = game_smooth_step();
  game_tick_accumulator += s;
  sim_flipper_step = sim_ramp_step = s;
  return s;
}

float game_measure_step_paused() {
  const float s = game_smooth_step();
  sim_flipper_step = sim_ramp_step = s;
  return s;
}

GameFrameTime game_time_frame() {
  game_carry_ticks();
  const float step = game_measure_step();
  return {step, game_whole_ticks()};
}

int game_paused_units(float step) {
  if (!std::isfinite(game_paused_time) || game_paused_time < 0.0f) game_paused_time = 0.0f;
  game_paused_time += step;
  const float units = std::floor(game_paused_time);
  game_paused_time -= units;
  return static_cast<int>(units);
}

int game_whole_ticks() {
  const float c = game_tick_accumulator;
  if (!(c > 1.0f)) return 0;
  // A frame after a stalled clock runs at most this many ticks rather than freezing the game.
  constexpr float GAME_TICK_LIMIT = 1000.0f;
  return static_cast<int>(std::min(std::ceil(c - 1.0f), GAME_TICK_LIMIT));
}

void game_count_down(int32_t& countdown, int units) {
  if (countdown > 0) countdown = std::max(countdown - units, 0);
}
