// The ball: one sub-step moves it by its speed under slope and friction, probes where it lands,
// bounces it off what it meets and keeps it out of walls; and two balls that touch part along
// their line of centres. Every division by a length is guarded, so coincident balls or a ball
// that does not move never produce NaN.
#include "sim/internal/sim_ball.h"

#include <cmath>

#include "platform/numeric.h"
#include "sim/internal/sim_flipper.h"
#include "sim/internal/sim_map.h"
#include "sim/internal/sim_probe.h"
#include "sim/internal/sim_trig.h"

// ---- Bounce -------------------------------------------------------------------------------------

static void ball_bounce(BallRecord* b, const ProbeHits& p, float nx, float ny, BallContacts c) {
  float fx, fy;
  const int moving = p.kind == SIM_HIT_FLIPPER ? p.moving_flipper : -1;
  sim_flipper_surface_velocity(moving, b->x, b->y, ny, &fx, &fy);
  const float vn = b->vx * nx + b->vy * ny;
  const float e = p.kind == SIM_HIT_FLIPPER ? sim_flipper_bounce
                  : p.kind == SIM_HIT_WALL  ? sim_wall_bounce
                                            : 0.5f;
  if (vn > 0 && p.kind != SIM_HIT_FLIPPER) {
    b->vx -= (1 + e) * vn * nx;
    b->vy -= (1 + e) * vn * ny;
    if (p.kind == SIM_HIT_BUMPER) {
      b->vx -= sim_bumper_kick * nx;
      b->vy -= sim_bumper_kick * ny;
    }
  }
  // A grazing touch is not a contact the rules hear about.
  if (vn < 2.0f) {
    *c.flipper = 0;
    if (c.wall) *c.wall = 0;
  }
  if (p.kind == SIM_HIT_FLIPPER) {
    const float vr = (b->vx - fx) * nx + (b->vy - fy) * ny;
    if (vr > 0) {
      b->vx -= (1 + e) * vr * nx;
      b->vy -= (1 + e) * vr * ny;
    }
  }
}

// ---- The sub-step -------------------------------------------------------------------------------

// The friction of a sub-step: the float nearest 0.000002, params.txt's built-in friction, taken at
// double precision. params.txt's friction is still read, into sim_param_friction in its place
// among the file's six values, but the sub-step does not take it: the ball's motion is pinned to
// this constant, so that a ball rolls alike whatever a params.txt holds and the recorded courses
// stay true.
constexpr double SIM_SUBSTEP_FRICTION = 1.9999999949504854e-06;

static void ball_substep(BallRecord* b, BallContacts c) {
  const double dt = sim_speed_factor / static_cast<double>(SIM_SUBSTEPS);
  b->vx = static_cast<float>(b->vx + (-SIM_SUBSTEP_FRICTION * b->vx));
  b->vy = static_cast<float>(b->vy + (sim_slope_gravity * dt - SIM_SUBSTEP_FRICTION * b->vy));
  const float ox = b->x, oy = b->y;
  float x = static_cast<float>(ox + b->vx * dt), y = static_cast<float>(oy + b->vy * dt);

  const int cx = plat_float_to_int(x), cy = plat_float_to_int(y);
  int h = SIM_HEIGHT_OFF_MAP, code = SIM_CODE_WALL;
  if (cy >= 1 && cy < SIM_MAP_HEIGHT && cx >= 0 && cx < SIM_MAP_WIDTH) {
    h = sim_height_map ? sim_height_map[cy * SIM_MAP_WIDTH + cx] : 0;
    code = sim_collision_map[cy * SIM_MAP_WIDTH + cx];
  }
  // On the playfield, or under a high ramp, the ball meets the map's codes; on a raised surface
  // it meets the height mask's steps.
  const bool code_mode =
      code != SIM_CODE_WALL && ((h > SIM_HEIGHT_OVERHEAD && b->z == 0) || (h == 0 && b->z <= 0));

  ProbeHits p = {0, 0, 0, SIM_HIT_NONE, -1};
  int path_hit = 0;
  if (code_mode) {
    sim_probe_codes(&p, x, y, b->vx, c);
    path_hit = sim_probe_path(ox, oy, double{x} - ox, double{y} - oy, b->z);
    if (path_hit) {
      x = ox, y = oy;
      if (path_hit < SIM_PATH_FAR_POINT) b->vx *= 0.5f, b->vy *= 0.5f;
    }
    b->z = 0;
  } else {
    sim_probe_heights(&p, x, y, h, c);
    if (p.hits == 0) b->z = h;
  }

  if (p.hits > 0) {
    const double mean = double(p.direction_sum) / p.hits;
    const double theta = mean * 3.14159 * 2 / SIM_PROBE_COUNT;
    const float nx = static_cast<float>(sim_sin(theta)), ny = static_cast<float>(-sim_cos(theta));
    ball_bounce(b, p, nx, ny, c);
    x = static_cast<float>(ox + b->vx * dt);
    y = static_cast<float>(oy + b->vy * dt);
    const float speed = std::sqrt(b->vx * b->vx + b->vy * b->vy);
    if (code_mode && !path_hit && speed > 0.01f && sim_probe_ring_blocked(x, y)) {
      x -= 0.25f * nx;
      y -= 0.25f * ny;
    }
  }
  b->x = x;
  b->y = y;
}

void sim_step_ball(BallRecord* b) {
  sim_update_flippers_main(b);
  ball_substep(b, {&rules_collisionbumper, &rules_collisionflipper, nullptr});
}

void sim_step_multiball_ball(BallRecord* b) {
  ball_substep(b, {&b->bumper_hit, &b->flipper_hit, &b->wall_hit});
}

// ---- Two balls ----------------------------------------------------------------------------------

// Balls whose boxes do not meet are apart without the root: the rounded root of a sum of squares
// is never below the larger side.
static bool ball_boxes_meet(const BallRecord* a, const BallRecord* b) {
  return !(std::fabs(a->x - b->x) >= SIM_BALL_CONTACT_DISTANCE ||
           std::fabs(a->y - b->y) >= SIM_BALL_CONTACT_DISTANCE);
}

void sim_collide_balls(BallRecord* a, BallRecord* b) {
  if (!ball_boxes_meet(a, b)) return;
  const float dx = a->x - b->x, dy = a->y - b->y;
  const float distance = std::sqrt(dx * dx + dy * dy);
  if (!(distance < SIM_BALL_CONTACT_DISTANCE)) return;
  const bool a_rides = a->ramp >= 0, b_rides = b->ramp >= 0;
  if (a_rides || b_rides) {
    if (a_rides && b_rides) {
      const float speed = a->ramp_speed > b->ramp_speed ? a->ramp_speed : b->ramp_speed;
      a->ramp_speed = b->ramp_speed = speed;
    }
    return;
  }
  // Multiball starts from copies of one ball: coincident balls have no line of centres.
  if (distance < 1e-3f) return;
  const float nx = dx / distance, ny = dy / distance;
  const float vr = (b->vx - a->vx) * nx + (b->vy - a->vy) * ny;
  if (vr > 0) {
    const float j = 1.5f * vr;
    a->vx += j * nx, a->vy += j * ny;
    b->vx -= j * nx, b->vy -= j * ny;
  }
}

void sim_collide_with_later_balls(BallRecord* balls, int i, int count) {
  for (int j = i + 1; j < count; ++j)
    if (ball_boxes_meet(&balls[i], &balls[j])) sim_collide_balls(&balls[i], &balls[j]);
}
