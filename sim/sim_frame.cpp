// The ball frame: one ball's view of its ramp state (the main ball's globals or a multiball
// ball's own record) drives the sensors, the entry test and the ramp following, so the single
// and the multiball frame share one implementation.
#include "sim/internal/sim_frame.h"

#include <cmath>

#include "platform/numeric.h"
#include "sim/internal/sim_ball.h"
#include "sim/internal/sim_config.h"
#include "sim/internal/sim_flipper.h"
#include "sim/internal/sim_map.h"
#include "sim/sim_imports.h"

// A multiball ball has no segment field; the segment only matters within one frame (sim_state.cpp).
extern int32_t multiball_segment;

namespace {

struct RampRider {
  BallRecord* ball;
  int32_t* ramp;  // ramp followed, -1 none
  int32_t* armed;
  float* position;
  float* direction;
  float* speed;
  int32_t* rampe;
  float* entry_x;
  float* entry_y;
  int32_t* exit_end;
  int32_t* segment;
  bool main;  // the main ball: plunger reset, BILLE_LANCEE
};

RampRider main_rider(BallRecord* ball) {
  return {ball,
          &rules_la_balle_suit_trajec,
          sim_ramp_armed,
          &sim_ramp_position,
          &sim_ramp_direction,
          &rules_vitesse,
          &rules_rampe,
          &sim_ramp_entry_x,
          &sim_ramp_entry_y,
          &sim_ramp_exit_end,
          &sim_ramp_segment,
          true};
}

RampRider multiball_rider(BallRecord* ball) {
  return {ball,
          &ball->ramp,
          ball->ramp_armed,
          &ball->ramp_position,
          &ball->ramp_direction,
          &ball->ramp_speed,
          &ball->rampe,
          &ball->entry_x,
          &ball->entry_y,
          &ball->exit_end,
          &multiball_segment,
          false};
}

struct Vec2 {
  float x, y;
};

Vec2 segment_start(const PathSegment& s) { return {s.x0, s.y0}; }
Vec2 segment_end(const PathSegment& s) { return {s.x1, s.y1}; }
Vec2 segment_direction(const PathSegment& s) { return {s.x1 - s.x0, s.y1 - s.y0}; }
Vec2 reversed(Vec2 v) { return {-v.x, -v.y}; }
float length_of(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

float distance_to(const BallRecord* b, Vec2 p) { return length_of({b->x - p.x, b->y - p.y}); }

// cos(v, d); a ball at rest or a point-like segment heads nowhere, so the test fails.
float heading_cosine(const BallRecord* b, Vec2 d) {
  const float dl = length_of(d), vl = length_of({b->vx, b->vy});
  if (!(dl > 0.0f) || !(vl > 0.0f)) return 0.0f;
  return (b->vx * d.x + b->vy * d.y) / (dl * vl);
}

bool heading_along(const BallRecord* b, Vec2 mouth, Vec2 d, float radius, float cosine) {
  // Outside the box around the mouth the ball is out of reach without the root: the rounded root
  // of a sum of squares is never below the larger side.
  if (std::fabs(b->x - mouth.x) >= radius || std::fabs(b->y - mouth.y) >= radius) return false;
  return distance_to(b, mouth) < radius && heading_cosine(b, d) > cosine;
}

int ramp_segments(int k) { return sim_path_counts[k]; }
const PathSegment& ramp_segment(int k, int i) { return sim_paths[k][i]; }
const PathSegment& ramp_last(int k) { return sim_paths[k][sim_path_counts[k] - 1]; }

int ramps_built() {
  return sim_ramp_count < 0 ? 0 : sim_ramp_count > SIM_RAMP_SLOTS ? SIM_RAMP_SLOTS : sim_ramp_count;
}

// The outward direction at either end, taken from the nearest segment with a length, so a
// zero-length end segment still sends the ball somewhere sensible. False when none has one.
bool ramp_exit_direction(int k, bool at_start, Vec2* d) {
  const int n = ramp_segments(k);
  for (int step = 0; step < n; ++step) {
    const PathSegment& s = ramp_segment(k, at_start ? step : n - 1 - step);
    const Vec2 along = segment_direction(s);
    if (length_of(along) > 0.0f) {
      *d = at_start ? reversed(along) : along;
      return true;
    }
  }
  return false;
}

// ---- Passage sensors ----------------------------------------------------------------------------

void rider_pass_sensors(const RampRider& r, int row, float end_back_radius) {
  const BallRecord* b = r.ball;
  for (int k = 0; k < ramps_built(); ++k) {
    const int n = ramp_segments(k);
    if (sim_catalogue_path_flag(row, k) != 0 || n <= 0) continue;
    // The start sensor sits on the second segment; a one-segment ramp has only its first.
    const PathSegment& first = ramp_segment(k, n > 1 ? 1 : 0);
    const PathSegment& last = ramp_last(k);
    const Vec2 p1 = segment_start(first), d1 = segment_direction(first);
    const Vec2 pe = segment_start(last), de = segment_direction(last);
    int32_t& state = sim_passage_states[k];
    if (heading_along(b, p1, d1, SIM_RAMP_MOUTH, 0.7f)) state = 1;
    if (heading_along(b, pe, de, SIM_RAMP_MOUTH, 0.7f)) {
      if (state == 1) *r.rampe = k + 1;
      state = 0;
    }
    if (heading_along(b, pe, reversed(de), end_back_radius, 0.7f)) state = -1;
    if (heading_along(b, p1, reversed(d1), SIM_RAMP_MOUTH, 0.7f)) {
      if (state == -1) *r.rampe = -(k + 1);
      state = 0;
    }
  }
}

// ---- Ramp entry ---------------------------------------------------------------------------------

void rider_start_ride(const RampRider& r, int k, float direction, float position) {
  const BallRecord* b = r.ball;
  // The ball keeps its speed, in units a 17 ms step like its velocity; the frame step moves it
  // along the ramp as it moves a free ball, so a ride lasts as long at every frame rate.
  const float speed = length_of({b->vx, b->vy});
  *r.speed = speed < 0.1f ? 0.2f : speed;
  *r.direction = direction;
  *r.position = position;
  *r.entry_x = b->x;
  *r.entry_y = b->y;
  r.armed[k] = 0;
  *r.ramp = k;
}

bool ramp_admits(int k, int row, int32_t z) {
  const int32_t word = sim_catalogue_path_flag(row, k);
  return ((word & 1) || ((word & 4) && z > 0)) && sim_ramp_usable(k);
}

void rider_check_entry(const RampRider& r, int row) {
  BallRecord* b = r.ball;
  if (r.main && *r.ramp == -1 && ramp_segments(0) > 0 &&
      distance_to(b, segment_start(ramp_segment(0, 0))) < 13.0f) {
    rules_lancer_balle = RULES_LAUNCH_SERVE;  // back at the plunger
    rules_vitesse = 0.0f;
  }
  for (int k = 0; k < ramps_built(); ++k) {
    if (!ramp_admits(k, row, b->z)) continue;
    const Vec2 start = segment_start(ramp_segment(k, 0));
    const Vec2 end = segment_end(ramp_last(k));
    if (r.armed[k] == 0) {
      // Ramp 0 is the launch lane: only the plunger puts a ball on it.
      if (k == 0) continue;
      if (*r.ramp == -1 &&
          heading_along(b, start, segment_direction(ramp_segment(k, 0)), SIM_RAMP_MOUTH, 0.5f))
        rider_start_ride(r, k, 1.0f, 0.0f);
      if (!sim_path_flags[k] && *r.ramp == -1 &&
          heading_along(b, end, reversed(segment_direction(ramp_last(k))), SIM_RAMP_MOUTH, 0.5f))
        rider_start_ride(r, k, -1.0f, sim_ramp_lengths[k] - 1.0f);
    } else if (*r.ramp == -1) {
      const bool clear_of_far_end = *r.exit_end == -1 && distance_to(b, end) > SIM_RAMP_MOUTH;
      const bool clear_of_start = *r.exit_end == 1 && distance_to(b, start) > SIM_RAMP_MOUTH;
      if (clear_of_far_end || clear_of_start) r.armed[k] = 0;
    }
  }
}

// ---- Ramp following -----------------------------------------------------------------------------

float clamp_position(float position, float last) {
  if (!(position > 0.0f)) return 0.0f;  // also a NaN speed written by a script
  return position > last ? last : position;
}

int segment_at(int n, float position, float len) {
  const float p = n * position / len;
  const int i = p < 0.0f ? 0 : plat_float_to_int(p);
  return i >= n ? n - 1 : i;
}

void ramp_z_follows_height(BallRecord* b) {
  const int cx = plat_float_to_int(b->x), cy = plat_float_to_int(b->y);
  int h = 0;
  if (cy >= 1 && cy < SIM_MAP_HEIGHT)
    h = cx < 0 || cx >= SIM_MAP_WIDTH ? 128
        : sim_height_map              ? sim_height_map[cy * SIM_MAP_WIDTH + cx]
                                      : 0;
  b->z = h > 128 ? 128 : h;
}

void rider_leave(const RampRider& r, int k, float position, bool rolled_back) {
  BallRecord* b = r.ball;
  const float len = sim_ramp_lengths[k];
  const bool at_start = position < 5.0f, at_far = position >= len - 5.0f;
  const float direction = *r.direction;
  *r.rampe = 0;
  if (direction > 0 && at_far) *r.rampe = k + 1;
  if (direction < 0 && at_start) *r.rampe = -(k + 1);
  if (rolled_back) *r.speed = -*r.speed;
  if (at_start) {
    const Vec2 p = segment_start(ramp_segment(k, 0));
    b->x = p.x, b->y = p.y;
    *r.exit_end = 1;
  } else {
    const Vec2 p = segment_end(ramp_segment(k, *r.segment));
    b->x = p.x, b->y = p.y;
    *r.exit_end = -1;
  }
  Vec2 d;
  if ((sim_path_flags[k] && !at_start) || !ramp_exit_direction(k, at_start, &d)) {
    b->vx = b->vy = 0.0f;  // a stopping ramp holds the ball at its far end
  } else {
    *r.speed = std::fabs(*r.speed);
    const float dl = length_of(d);
    b->vx = *r.speed * d.x / dl;
    b->vy = *r.speed * d.y / dl;
  }
  sim_substep_counter = 0;
  for (int i = 0; i < SIM_SUBSTEPS; ++i) sim_step_ball(b);
  if (r.main && k == 0 && !at_start) rules_bille_lancee = 1;
  *r.ramp = -1;
}

void rider_place_on_ramp(const RampRider& r, int k, float frac) {
  BallRecord* b = r.ball;
  const int n = ramp_segments(k), i = *r.segment;
  const PathSegment& s = ramp_segment(k, i);
  Vec2 from = segment_start(s), to = segment_end(s);
  if (i == 0 && *r.direction > 0)
    from = {*r.entry_x, *r.entry_y};
  else if (i == n - 1 && *r.direction < 0)
    to = {*r.entry_x, *r.entry_y};
  b->x = from.x + (to.x - from.x) * frac;
  b->y = from.y + (to.y - from.y) * frac;
  sim_substep_counter = 0;
  for (int j = 0; j < SIM_SUBSTEPS; ++j) sim_update_flippers_main(b);
}

void rider_follow(const RampRider& r, int row) {
  const int k = *r.ramp;
  const int n = ramp_segments(k);
  const float len = sim_ramp_lengths[k], last = len - 1.0f;
  const float step = sim_ramp_step;
  float position = clamp_position(*r.position, last);
  const PathSegment& current = ramp_segment(k, segment_at(n, position, len));
  const float dy = current.y1 - current.y0, current_length = sim_segment_length(current);

  position = clamp_position(position + step * *r.direction * *r.speed, last);
  *r.position = position;
  const float p = position < 0.0f ? 0.0f : n * position / len;
  *r.segment = segment_at(n, position, len);
  const float frac = p - static_cast<float>(*r.segment);
  if (r.armed[k] != 0 && current_length > 0.0f)
    *r.speed += step * *r.direction * ramp_segment(k, *r.segment).slope * dy / current_length;

  if (*r.direction > 0 && position > 5.0f) r.armed[k] = 1;
  if (*r.direction < 0 && position < len - 5.0f) r.armed[k] = -1;
  const bool at_start = position < 5.0f, at_far = position >= len - 5.0f;
  const bool rolled_back = (r.armed[k] == 1 && at_start) || (r.armed[k] == -1 && at_far);
  const bool through = (*r.direction > 0 && at_far) || (*r.direction < 0 && at_start);
  if (rolled_back || through)
    rider_leave(r, k, position, rolled_back);
  else
    rider_place_on_ramp(r, k, frac);

  if (*r.ramp == k && sim_catalogue_path_flag(row, k) > 0) ramp_z_follows_height(r.ball);
}

// A ramp index written by a script or left over from another table names nothing to follow.
void rider_refuse_bad_ramp(const RampRider& r) {
  if (*r.ramp != -1 && !sim_ramp_usable(*r.ramp)) *r.ramp = -1;
}

}  // namespace

bool sim_ramp_usable(int32_t k) {
  if (k < 0 || k >= ramps_built()) return false;
  return sim_path_counts[k] > 0 && sim_path_counts[k] <= SIM_PATH_MAX_SEGMENTS &&
         sim_ramp_lengths[k] > 0.0f && std::isfinite(sim_ramp_lengths[k]);
}

void sim_check_ramp_entry(BallRecord* ball, int row) { rider_check_entry(main_rider(ball), row); }

void sim_check_ramp_entry_multiball(BallRecord* ball, int row) {
  rider_check_entry(multiball_rider(ball), row);
}

void sim_run_ball_frame(BallRecord* ball, int row) {
  const RampRider r = main_rider(ball);
  rider_refuse_bad_ramp(r);
  rider_pass_sensors(r, row, SIM_RAMP_MOUTH);
  if (*r.ramp != -1) {
    rider_follow(r, row);
    return;
  }
  rules_collisionbumper = 0;
  rules_collisionflipper = 0;
  sim_substep_counter = 0;
  for (int i = 0; i < SIM_SUBSTEPS; ++i) {
    if (rules_lancer_balle == RULES_LAUNCH_IN_PLAY) sim_check_ramp_entry(ball, row);
    if (*r.ramp != -1) break;
    sim_step_ball(ball);
  }
}

void sim_run_multiball_frame(int row) {
  const int count = rules_balls_in_play();
  for (int i = 0; i < count; ++i) {
    const RampRider r = multiball_rider(&sim_multiball_balls[i]);
    rider_refuse_bad_ramp(r);
    rider_pass_sensors(r, row, 20.0f);
    if (*r.ramp != -1) rider_follow(r, row);
  }
  for (int i = 0; i < count; ++i) {
    BallRecord& b = sim_multiball_balls[i];
    b.bumper_hit = b.flipper_hit = b.wall_hit = 0;
  }
  sim_substep_counter = 0;
  for (int step = 0; step < SIM_SUBSTEPS; ++step) {
    int near = 0;
    for (int i = 0; i < count; ++i) {
      BallRecord* b = &sim_multiball_balls[i];
      sim_collide_with_later_balls(sim_multiball_balls, i, count);
      near += sim_ball_near_flipper(b);
      if (b->ramp != -1) continue;
      sim_check_ramp_entry_multiball(b, row);
      // As for the main ball, a ball taken onto a ramp moves no further over the map.
      if (b->ramp == -1) sim_step_multiball_ball(b);
    }
    sim_update_flippers_multiball(near > 0);
  }
}

void sim_step_pushed_body(BallRecord* body, const BallRecord* ball) {
  sim_substep_counter = 0;
  for (int i = 0; i < SIM_SUBSTEPS; ++i) sim_step_ball(body);
  const float dx = body->x - ball->x, dy = body->y - ball->y;
  const float distance = std::sqrt(dx * dx + dy * dy);
  // A ball exactly on the body gives no direction to push in.
  if (!(distance < 41.6f) || !(distance > 0.0f)) return;
  const float nx = dx / distance, ny = dy / distance;
  float w = ball->vx * nx + ball->vy * ny;
  if (w > 10.0f) w = 10.0f;
  body->vx += nx * w * 4;
  body->vy += ny * w * 4;
}
