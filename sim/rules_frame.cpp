// A drawn frame's rules ticks: the physics' reports of the frame (ramp passages, bumper and
// flipper contacts, per ball) wait for the first tick that runs and reach it alone, and the
// multiball records move down when a ball leaves play, with the balls still to be released.
#include <algorithm>

#include "sim/internal/rules_state.h"
#include "sim/sim.h"

namespace {

// The balls prepared at the locks that the rules still have to release, in the records after
// those in play.
int rules_balls_waiting(int in_play) {
  return std::clamp<int32_t>(rules_nbredebillescapturees, 0, SIM_MULTIBALL_COUNT - in_play);
}

void rules_keep_event(RulesBallEvents& kept, int32_t rampe, int32_t bumper, int32_t flipper) {
  if (rampe != 0) kept.rampe = rampe;
  if (bumper != 0) kept.bumper_hit = bumper;
  if (flipper != 0) kept.flipper_hit = flipper;
}

// The waiting events become what the rules see in the tick, the main ball's in RAMPE and the
// contact variables, each multiball ball's in its record.
void rules_hand_over_events() {
  rules_rampe = rules_main_events.rampe;
  rules_collisionbumper = rules_main_events.bumper_hit;
  rules_collisionflipper = rules_main_events.flipper_hit;
  for (int i = 0; i < SIM_MULTIBALL_COUNT; ++i) {
    BallRecord& ball = sim_multiball_balls[i];
    ball.rampe = rules_ball_events[i].rampe;
    ball.bumper_hit = rules_ball_events[i].bumper_hit;
    ball.flipper_hit = rules_ball_events[i].flipper_hit;
  }
}

// After the tick that took them, no later tick sees the events again.
void rules_clear_handed_events() {
  rules_rampe = rules_collisionbumper = rules_collisionflipper = 0;
  for (BallRecord& ball : sim_multiball_balls) ball.rampe = ball.bumper_hit = ball.flipper_hit = 0;
  rules_drop_frame_events();
}

}  // namespace

void rules_drop_frame_events() {
  rules_main_events = {};
  for (RulesBallEvents& events : rules_ball_events) events = {};
}

void rules_take_frame_events() {
  if (rules_lancer_multibilles == 0) {
    rules_keep_event(rules_main_events, rules_rampe, rules_collisionbumper, rules_collisionflipper);
    return;
  }
  // A multiball ball's passage stays in its record until the tick takes it; so it is taken from
  // there and the record cleared, or the next frame's would find it again.
  for (int i = 0; i < rules_balls_in_play(); ++i) {
    BallRecord& ball = sim_multiball_balls[i];
    rules_keep_event(rules_ball_events[i], ball.rampe, ball.bumper_hit, ball.flipper_hit);
    ball.rampe = 0;
  }
}

void rules_run_frame_ticks(int row, int ticks) {
  for (int t = 0; t < ticks; ++t) {
    if (t == 0) rules_hand_over_events();
    rules_run_tick(row);
    if (t == 0) rules_clear_handed_events();
  }
}

void rules_remove_ball_in_play(int index) {
  const int in_play = rules_balls_in_play();
  if (index < 0 || index >= in_play) return;
  const int end = in_play + rules_balls_waiting(in_play);
  std::copy(sim_multiball_balls + index + 1, sim_multiball_balls + end,
            sim_multiball_balls + index);
  std::copy(rules_ball_events + index + 1, rules_ball_events + end, rules_ball_events + index);
  rules_ball_events[end - 1] = {};
  rules_nbredebillesenjeu = in_play - 1;
}
