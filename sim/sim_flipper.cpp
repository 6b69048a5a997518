// The flippers: one update integrates both positions by their speeds and, every third update and
// only while a ball is near, erases each flipper whose side moved at its drawn angle and draws it
// at its new one. The four flippers' shapes come from the table's catalogue values.
#include "sim/internal/sim_flipper.h"

#include <cmath>

#include "platform/numeric.h"
#include "sim/internal/sim_map.h"
#include "sim/internal/sim_trig.h"

// ---- Shapes and rasterising ---------------------------------------------------------------------

struct FlipperShape {
  int index;  // record of sim_flipper_records
  int32_t side;
  float rest, swing, length, width;
  int code;
};

static FlipperShape flipper_shape(int index) {
  switch (index) {
    case 0:
      return {0,
              SIM_SIDE_LEFT,
              sim_flipper_c_rest_angle,
              sim_flipper_c_swing_angle,
              sim_flipper_c_length,
              sim_flipper_c_width,
              SIM_CODE_LEFT_FLIPPER};
    case 1:
      return {1,
              SIM_SIDE_RIGHT,
              sim_flipper_c_rest_angle,
              sim_flipper_c_swing_angle,
              sim_flipper_c_length,
              sim_flipper_c_width,
              SIM_CODE_RIGHT_FLIPPER};
    case 2:
      return {2,
              sim_flipper3_side,
              sim_flipper_a_rest_angle,
              sim_flipper_a_swing_angle,
              sim_flipper_length,
              sim_flipper_width,
              SIM_CODE_FLIPPER3};
    default:
      return {3,
              sim_flipper4_side,
              sim_flipper_b_rest_angle,
              sim_flipper_b_swing_angle,
              sim_flipper_length,
              sim_flipper_width,
              SIM_CODE_FLIPPER4};
  }
}

static void flipper_draw(const FlipperShape& f, float position, int code) {
  const PlayfieldElement& pivot = sim_flipper_records[f.index];
  const int angle = plat_float_to_int(position * f.swing - f.rest);
  if (f.side == SIM_SIDE_RIGHT)
    sim_draw_right_flipper(pivot.x, pivot.y, angle, f.length, f.width, code);
  else
    sim_draw_left_flipper(pivot.x, pivot.y, angle, f.length, f.width, code);
}

static void flipper_redraw(int index, float drawn, float position) {
  const FlipperShape f = flipper_shape(index);
  if (drawn != -1.0f) flipper_draw(f, drawn, SIM_CODE_FREE);
  flipper_draw(f, position, f.code);
}

static void flippers_rasterise() {
  const bool left_moved = sim_flipper_left_position != sim_flipper_left_drawn;
  const bool right_moved = sim_flipper_right_position != sim_flipper_right_drawn;
  if (left_moved) {
    if (sim_flipper3_side == SIM_SIDE_LEFT)
      flipper_redraw(2, sim_flipper_left_drawn, sim_flipper_left_position);
    if (sim_flipper4_side == SIM_SIDE_LEFT)
      flipper_redraw(3, sim_flipper_left_drawn, sim_flipper_left_position);
  }
  if (right_moved) {
    if (sim_flipper3_side == SIM_SIDE_RIGHT)
      flipper_redraw(2, sim_flipper_right_drawn, sim_flipper_right_position);
    if (sim_flipper4_side == SIM_SIDE_RIGHT)
      flipper_redraw(3, sim_flipper_right_drawn, sim_flipper_right_position);
  }
  if (left_moved) flipper_redraw(0, sim_flipper_left_drawn, sim_flipper_left_position);
  if (right_moved) flipper_redraw(1, sim_flipper_right_drawn, sim_flipper_right_position);
  sim_flipper_left_drawn = sim_flipper_left_position;
  sim_flipper_right_drawn = sim_flipper_right_position;
}

// ---- The update ---------------------------------------------------------------------------------

static void flipper_integrate(float* position, float* speed) {
  *position += *speed * sim_flipper_step * 0.25f;
  if (*position > 2.0f) {
    *position = 2.0f;
    *speed = 0.0f;
  } else if (*position < 0.0f) {
    *position = 0.0f;
    *speed = 0.0f;
  }
}

// Rasterising waits for every third update.
constexpr int SIM_FLIPPER_DRAW_INTERVAL = 3;
// Where a ball counts as near the flippers: the main pair's zone is every row below
// SIM_FLIPPER_ZONE_ROW; an extra flipper's is a box about its pivot, SIM_FLIPPER_ZONE_HALF_HEIGHT
// up and down, reaching SIM_FLIPPER_ZONE_REACH toward its tip and SIM_FLIPPER_ZONE_BEHIND behind.
constexpr int SIM_FLIPPER_ZONE_ROW = 800;
constexpr int SIM_FLIPPER_ZONE_HALF_HEIGHT = 150;
constexpr int SIM_FLIPPER_ZONE_REACH = 150;
constexpr int SIM_FLIPPER_ZONE_BEHIND = 50;

static bool ball_near_extra_flipper(const BallRecord* b, int index, int32_t side) {
  if (side != SIM_SIDE_LEFT && side != SIM_SIDE_RIGHT) return false;
  // In float: pivots come from the element file and may sit anywhere in the int range.
  const float px = static_cast<float>(sim_flipper_records[index].x);
  const float py = static_cast<float>(sim_flipper_records[index].y);
  if (!(b->y > py - SIM_FLIPPER_ZONE_HALF_HEIGHT && b->y < py + SIM_FLIPPER_ZONE_HALF_HEIGHT))
    return false;
  if (side == SIM_SIDE_LEFT)
    return b->x > px - SIM_FLIPPER_ZONE_BEHIND && b->x < px + SIM_FLIPPER_ZONE_REACH;
  return b->x > px - SIM_FLIPPER_ZONE_REACH && b->x < px + SIM_FLIPPER_ZONE_BEHIND;
}

int sim_ball_near_flipper(const BallRecord* b) {
  if (sim_substep_counter % SIM_FLIPPER_DRAW_INTERVAL != 0) return 0;
  return b->y > SIM_FLIPPER_ZONE_ROW || ball_near_extra_flipper(b, 2, sim_flipper3_side) ||
         ball_near_extra_flipper(b, 3, sim_flipper4_side);
}

void sim_update_flippers_multiball(int near) {
  if (near && sim_collision_map) flippers_rasterise();
  flipper_integrate(&sim_flipper_left_position, &sim_flipper_left_speed);
  flipper_integrate(&sim_flipper_right_position, &sim_flipper_right_speed);
  ++sim_substep_counter;
}

void sim_update_flippers_main(const BallRecord* ball) {
  sim_update_flippers_multiball(sim_ball_near_flipper(ball));
}

// ---- What the bounce asks -----------------------------------------------------------------------

int sim_moving_flipper_of_code(int code) {
  if (code == SIM_CODE_LEFT_FLIPPER) return sim_flipper_left_speed != 0 ? 0 : -1;
  if (code == SIM_CODE_RIGHT_FLIPPER) return sim_flipper_right_speed != 0 ? 1 : -1;
  const int index = code == SIM_CODE_FLIPPER3 ? 2 : 3;
  const int32_t side = index == 2 ? sim_flipper3_side : sim_flipper4_side;
  const float speed = side == SIM_SIDE_RIGHT ? sim_flipper_right_speed : sim_flipper_left_speed;
  return speed != 0 ? index : -1;
}

// The surface velocity's angles are taken with a rough pi. The main pair's blade turns pi / 7 a
// position, from its rest angle below level at position 0 to as far above at position 2; an extra
// flipper's catalogue angles are degrees.
constexpr double SIM_FLIPPER_PI = 3.14;
constexpr int SIM_FLIPPER_MAIN_PI_PARTS = 7;
constexpr double SIM_FLIPPER_MAIN_REST_ANGLE = SIM_FLIPPER_PI / SIM_FLIPPER_MAIN_PI_PARTS;
static_assert(SIM_FLIPPER_MAIN_REST_ANGLE == 0.44857142857142857);

void sim_flipper_surface_velocity(int index, float bx, float by, float ny, float* fx, float* fy) {
  *fx = *fy = 0.0f;
  if (index < 0) return;
  const FlipperShape f = flipper_shape(index);
  const bool right = f.side == SIM_SIDE_RIGHT;
  const float speed = right ? sim_flipper_right_speed : sim_flipper_left_speed;
  const float position = right ? sim_flipper_right_position : sim_flipper_left_position;
  const PlayfieldElement& pivot = sim_flipper_records[index];
  const float r = std::sqrt((bx - pivot.x) * (bx - pivot.x) + (by - pivot.y) * (by - pivot.y)) / 32;
  const float sign = speed > 0 && ny > 0 ? 1.0f : speed < 0 && ny < 0 ? -1.0f : 0.0f;
  const bool main_pair = index < 2;
  const float power = main_pair ? sim_flipper_power : 1.0f;
  const float phi = main_pair
                        ? static_cast<float>(position * SIM_FLIPPER_PI / SIM_FLIPPER_MAIN_PI_PARTS -
                                             SIM_FLIPPER_MAIN_REST_ANGLE)
                        : static_cast<float>((position * f.swing - f.rest) * SIM_FLIPPER_PI / 180);
  const float k = sim_ball_radius * power * r * sign;
  if (right) {
    *fx = sim_sinf(phi) * k;
    *fy = -sim_cosf(phi) * k;
  } else {
    *fx = sim_sinf(phi) * -k;
    *fy = sim_cosf(phi) * -k;
  }
}
