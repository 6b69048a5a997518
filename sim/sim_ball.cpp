#include "sim/internal/sim_ball.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/numeric.h"
#include "sim/internal/sim_config.h"
#include "sim/internal/sim_map.h"
#include "sim/internal/sim_trig.h"

void sim_ball_reset() {
  sim_flipper_left_position = sim_flipper_right_position = 0.0f;
  sim_flipper_left_speed = sim_flipper_right_speed = 0.0f;
  sim_flipper_left_drawn = sim_flipper_right_drawn = -1.0f;  // not yet drawn into the map
  sim_substep_counter = 0;
  sim_flipper_step = sim_speed_factor = 1.0f;
  // The flipper geometry and the slope are the loaded table's (the table loader copies them
  // from its catalogue entry); before any table there are no flippers and no slope.
  sim_flipper_length = sim_flipper_width = 0.0f;
  sim_flipper_c_length = sim_flipper_c_width = 0.0f;
  sim_flipper_power = 0.0f;
  sim_flipper_a_rest_angle = sim_flipper_a_swing_angle = 0.0f;
  sim_flipper_b_rest_angle = sim_flipper_b_swing_angle = 0.0f;
  sim_flipper_c_rest_angle = sim_flipper_c_swing_angle = 0.0f;
  sim_flipper3_side = sim_flipper4_side = SIM_SIDE_NONE;
  sim_ball_radius = 14.0f, sim_wall_bounce = 0.25f, sim_flipper_bounce = 0.3f;
  sim_bumper_kick = 5.0f;
  sim_param_ball_radius = 14.0f, sim_param_friction = 0.000002f;
  sim_slope_gravity = 0.0f;
}

// ---- Flippers ------------------------------------------------------------------------------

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

static bool ball_near_extra_flipper(const BallRecord* b, int index, int32_t side) {
  if (side != SIM_SIDE_LEFT && side != SIM_SIDE_RIGHT) return false;
  // In float: pivots come from the element file and may sit anywhere in the int range.
  const float px = static_cast<float>(sim_flipper_records[index].x);
  const float py = static_cast<float>(sim_flipper_records[index].y);
  if (!(b->y > py - 150 && b->y < py + 150)) return false;
  if (side == SIM_SIDE_LEFT) return b->x > px - 50 && b->x < px + 150;
  return b->x > px - 150 && b->x < px + 50;
}

int sim_ball_near_flipper(const BallRecord* b) {
  if (sim_substep_counter % 3 != 0) return 0;
  return b->y > 800 || ball_near_extra_flipper(b, 2, sim_flipper3_side) ||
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

// ---- Probing -------------------------------------------------------------------------------

enum HitKind { HIT_NONE, HIT_WALL, HIT_BUMPER, HIT_FLIPPER };

// Where a sub-step records its contacts: the globals for the main ball, the record for a
// multiball ball (the main ball has no wall flag).
struct Contacts {
  int32_t* bumper;
  int32_t* flipper;
  int32_t* wall;
};

struct Probe {
  int hits;
  int direction_sum;
  int previous;
  HitKind kind;
  int moving_flipper;  // record index of the flipper that moves, -1 none
};

static uint8_t map_at(int x, int y) { return sim_collision_map[y * SIM_MAP_WIDTH + x]; }
static int clamp_column(int x) { return x < 0 ? 0 : x >= SIM_MAP_WIDTH ? SIM_MAP_WIDTH - 1 : x; }
static int clamp_row(int y) { return y < 0 ? 0 : y >= SIM_MAP_HEIGHT ? SIM_MAP_HEIGHT - 1 : y; }
static int probe_x(float x, int j) { return plat_float_to_int(x + 13 * sim_probe_sin[j]); }
static int probe_y(float y, int j) { return plat_float_to_int(y - 13 * sim_probe_cos[j]); }

// The cells under the 64 points 13 units around a ball, as probe_x and probe_y give them.
struct ProbeRing {
  int32_t column[SIM_PROBE_COUNT];
  int32_t row[SIM_PROBE_COUNT];
};

// Within this distance of the map every ring point truncates to an int without clamping, so the
// plain conversion gives what plat_float_to_int gives; NaN fails the test too.
static bool ring_in_int_range(float x, float y) {
  return std::fabs(x) < 1e9f && std::fabs(y) < 1e9f;
}

static void probe_ring(float x, float y, ProbeRing* ring) {
#if defined(__SSE2__)
  if (ring_in_int_range(x, y)) {
    // The same float products and sums as probe_x and probe_y, four points at a time.
    const __m128 radius = _mm_set1_ps(13.0f), vx = _mm_set1_ps(x), vy = _mm_set1_ps(y);
    for (int j = 0; j < SIM_PROBE_COUNT; j += 4) {
      const __m128 px = _mm_add_ps(vx, _mm_mul_ps(radius, _mm_loadu_ps(&sim_probe_sin[j])));
      const __m128 py = _mm_sub_ps(vy, _mm_mul_ps(radius, _mm_loadu_ps(&sim_probe_cos[j])));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(&ring->column[j]), _mm_cvttps_epi32(px));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(&ring->row[j]), _mm_cvttps_epi32(py));
    }
    return;
  }
#endif
  for (int j = 0; j < SIM_PROBE_COUNT; ++j) {
    ring->column[j] = probe_x(x, j);
    ring->row[j] = probe_y(y, j);
  }
}

// True when no byte of the ring's codes is set: the ball touches nothing.
static bool codes_all_free(const uint8_t* codes) {
  uint64_t any = 0;
  for (int j = 0; j < SIM_PROBE_COUNT; j += 8) {
    uint64_t word;
    std::memcpy(&word, codes + j, sizeof word);
    any |= word;
  }
  return any == 0;
}

// Hit directions are averaged around the circle: a direction more than half a turn past the
// last one counted is taken as its negative twin, so hits across direction 0 average near 0.
static void probe_add(Probe* p, int j) {
  ++p->hits;
  if (j - p->previous > SIM_PROBE_COUNT / 2) {
    p->direction_sum += j - SIM_PROBE_COUNT;
  } else {
    p->direction_sum += j;
    p->previous = j;
  }
}

static int moving_flipper_of_code(int code) {
  if (code == SIM_CODE_LEFT_FLIPPER) return sim_flipper_left_speed != 0 ? 0 : -1;
  if (code == SIM_CODE_RIGHT_FLIPPER) return sim_flipper_right_speed != 0 ? 1 : -1;
  const int index = code == SIM_CODE_FLIPPER3 ? 2 : 3;
  const int32_t side = index == 2 ? sim_flipper3_side : sim_flipper4_side;
  const float speed = side == SIM_SIDE_RIGHT ? sim_flipper_right_speed : sim_flipper_left_speed;
  return speed != 0 ? index : -1;
}

static int height_at_probe(int px, int py) {
  if (py < 0) return 255;
  if (py == 0 || py >= SIM_MAP_HEIGHT) return 0;
  if (px < 0 || px >= SIM_MAP_WIDTH) return 255;
  return sim_height_map ? sim_height_map[py * SIM_MAP_WIDTH + px] : 0;
}

static void probe_heights(Probe* p, float x, float y, int h, Contacts c) {
  ProbeRing ring;
  probe_ring(x, y, &ring);
  for (int j = 0; j < SIM_PROBE_COUNT; ++j) {
    if (height_at_probe(ring.column[j], ring.row[j]) <= h + 64) continue;
    probe_add(p, j);
    p->kind = HIT_WALL;
    if (c.wall) *c.wall = 1;
  }
}

static bool code_blocks(int code, float vx) {
  if (code == SIM_CODE_ONE_WAY_RIGHT) return !(vx > 0.5f);
  if (code == SIM_CODE_ONE_WAY_LEFT) return !(vx < -0.5f);
  return code != SIM_CODE_FREE;
}

// The code under each ring point: a wall above the map, free on its first row and below it.
static void ring_codes_scalar(const ProbeRing& ring, uint8_t* codes) {
  for (int j = 0; j < SIM_PROBE_COUNT; ++j) {
    const int py = ring.row[j];
    if (py >= 1 && py < SIM_MAP_HEIGHT)
      codes[j] = map_at(clamp_column(ring.column[j]), py);
    else
      codes[j] = py < 0 ? SIM_CODE_WALL : SIM_CODE_FREE;
  }
}

#if defined(__SSE2__)
static __m128i max_epi32(__m128i a, __m128i b) {
  const __m128i a_greater = _mm_cmpgt_epi32(a, b);
  return _mm_or_si128(_mm_and_si128(a_greater, a), _mm_andnot_si128(a_greater, b));
}

static __m128i min_epi32(__m128i a, __m128i b) {
  const __m128i a_greater = _mm_cmpgt_epi32(a, b);
  return _mm_or_si128(_mm_and_si128(a_greater, b), _mm_andnot_si128(a_greater, a));
}

// The codes of a ring whose every row lies on the map below its first row, the usual case: cell
// indices four at a time, then one load each. False, with nothing written, for any other ring.
static bool ring_codes_on_map(float x, float y, uint8_t* codes) {
  if (!ring_in_int_range(x, y)) return false;
  static_assert(SIM_MAP_WIDTH == (1 << 9) + (1 << 6), "row offsets are made with two shifts");
  const __m128 radius = _mm_set1_ps(13.0f), vx = _mm_set1_ps(x), vy = _mm_set1_ps(y);
  const __m128i first_row = _mm_set1_epi32(1), last_row = _mm_set1_epi32(SIM_MAP_HEIGHT - 1);
  const __m128i first_column = _mm_setzero_si128(), last_column = _mm_set1_epi32(SIM_MAP_WIDTH - 1);
  __m128i off_map = _mm_setzero_si128();
  alignas(16) int32_t cells[SIM_PROBE_COUNT];
  for (int j = 0; j < SIM_PROBE_COUNT; j += 4) {
    const __m128 px = _mm_add_ps(vx, _mm_mul_ps(radius, _mm_loadu_ps(&sim_probe_sin[j])));
    const __m128 py = _mm_sub_ps(vy, _mm_mul_ps(radius, _mm_loadu_ps(&sim_probe_cos[j])));
    const __m128i column = min_epi32(max_epi32(_mm_cvttps_epi32(px), first_column), last_column);
    const __m128i row = _mm_cvttps_epi32(py);
    off_map = _mm_or_si128(
        off_map, _mm_or_si128(_mm_cmplt_epi32(row, first_row), _mm_cmpgt_epi32(row, last_row)));
    const __m128i row_start = _mm_add_epi32(_mm_slli_epi32(row, 9), _mm_slli_epi32(row, 6));
    _mm_store_si128(reinterpret_cast<__m128i*>(&cells[j]), _mm_add_epi32(row_start, column));
  }
  if (_mm_movemask_epi8(off_map) != 0) return false;
  for (int j = 0; j < SIM_PROBE_COUNT; ++j) codes[j] = sim_collision_map[cells[j]];
  return true;
}
#endif

static void ring_codes(float x, float y, uint8_t* codes) {
#if defined(__SSE2__)
  if (ring_codes_on_map(x, y, codes)) return;
#endif
  ProbeRing ring;
  probe_ring(x, y, &ring);
  ring_codes_scalar(ring, codes);
}

static void probe_codes(Probe* p, float x, float y, float vx, Contacts c) {
  uint8_t codes[SIM_PROBE_COUNT];
  ring_codes(x, y, codes);
  if (codes_all_free(codes)) return;
  for (int j = 0; j < SIM_PROBE_COUNT; ++j) {
    const int code = codes[j];
    if (!code_blocks(code, vx)) continue;
    probe_add(p, j);
    if (code == SIM_CODE_BUMPER) {
      p->kind = HIT_BUMPER;
      *c.bumper = 1;
    } else if (code == SIM_CODE_WALL || code == SIM_CODE_ONE_WAY_LEFT ||
               code == SIM_CODE_ONE_WAY_RIGHT) {
      p->kind = HIT_WALL;
      if (code == SIM_CODE_WALL && c.wall) *c.wall = 1;
    } else {
      p->kind = HIT_FLIPPER;
      p->moving_flipper = moving_flipper_of_code(code);
      *c.flipper = 1;
    }
  }
}

constexpr int PATH_POINTS = 14;

// Whether the look-ahead stops at this code: one-way walls stop only a ball on a raised surface.
static bool path_blocked_by(int code, int32_t z) {
  if (code == SIM_CODE_FREE) return false;
  return !((code == SIM_CODE_ONE_WAY_LEFT || code == SIM_CODE_ONE_WAY_RIGHT) && z == 0);
}

#if defined(__SSE2__)
// The cells of the look-ahead's points (and of two more past them), four at a time with the
// same double products and sums as the one-point loop, for a move whose every point truncates to
// an int without clamping.
static void path_cells(float ox, float oy, double ux, double uy, double length, int32_t* cells) {
  const __m128d origin_x = _mm_set1_pd(ox), origin_y = _mm_set1_pd(oy);
  const __m128d unit_x = _mm_set1_pd(ux), unit_y = _mm_set1_pd(uy);
  const __m128d edge_x = _mm_set1_pd(13 * ux), edge_y = _mm_set1_pd(13 * uy);
  const __m128d span = _mm_set1_pd(length), sixteenth = _mm_set1_pd(0.0625);
  const __m128i last_column = _mm_set1_epi32(SIM_MAP_WIDTH - 1);
  const __m128i last_row = _mm_set1_epi32(SIM_MAP_HEIGHT - 1), zero = _mm_setzero_si128();
  for (int k = 1; k <= 16; k += 4) {
    const __m128d along_a = _mm_mul_pd(_mm_mul_pd(_mm_set_pd(k + 1, k), span), sixteenth);
    const __m128d along_b = _mm_mul_pd(_mm_mul_pd(_mm_set_pd(k + 3, k + 2), span), sixteenth);
    const __m128d xa = _mm_add_pd(_mm_add_pd(origin_x, _mm_mul_pd(unit_x, along_a)), edge_x);
    const __m128d xb = _mm_add_pd(_mm_add_pd(origin_x, _mm_mul_pd(unit_x, along_b)), edge_x);
    const __m128d ya = _mm_add_pd(_mm_add_pd(origin_y, _mm_mul_pd(unit_y, along_a)), edge_y);
    const __m128d yb = _mm_add_pd(_mm_add_pd(origin_y, _mm_mul_pd(unit_y, along_b)), edge_y);
    const __m128i x = _mm_unpacklo_epi64(_mm_cvttpd_epi32(xa), _mm_cvttpd_epi32(xb));
    const __m128i y = _mm_unpacklo_epi64(_mm_cvttpd_epi32(ya), _mm_cvttpd_epi32(yb));
    const __m128i column = min_epi32(max_epi32(x, zero), last_column);
    const __m128i row = min_epi32(max_epi32(y, zero), last_row);
    const __m128i row_start = _mm_add_epi32(_mm_slli_epi32(row, 9), _mm_slli_epi32(row, 6));
    _mm_store_si128(reinterpret_cast<__m128i*>(&cells[k - 1]), _mm_add_epi32(row_start, column));
  }
}
#endif

// Looks 13 units (the ball's edge) ahead along the move at 14 points; returns the first point that
// meets an obstacle, 0 for none. A ball that does not move has no direction and nothing to check.
static int path_check(float ox, float oy, double dx, double dy, int32_t z) {
  const double length = std::sqrt(dx * dx + dy * dy);
  if (!(length > 0.0)) return 0;
  const double ux = dx / length, uy = dy / length;
#if defined(__SSE2__)
  // Near the map every point, and the two past them, truncates to an int without clamping.
  if (std::fabs(ox) < 1e9f && std::fabs(oy) < 1e9f && length < 1e9) {
    alignas(16) int32_t cells[16];
    path_cells(ox, oy, ux, uy, length, cells);
    for (int k = 1; k <= PATH_POINTS; ++k)
      if (path_blocked_by(sim_collision_map[cells[k - 1]], z)) return k;
    return 0;
  }
#endif
  for (int k = 1; k <= PATH_POINTS; ++k) {
    const double along = k * length * 0.0625;
    const int px = clamp_column(plat_float_to_int(ox + ux * along + 13 * ux));
    const int py = clamp_row(plat_float_to_int(oy + uy * along + 13 * uy));
    if (path_blocked_by(map_at(px, py), z)) return k;
  }
  return 0;
}

static bool probe_ring_blocked(float x, float y) {
  ProbeRing ring;
  probe_ring(x, y, &ring);
  for (int j = 0; j < SIM_PROBE_COUNT; ++j) {
    const int py = ring.row[j];
    if (py < 1 || py >= SIM_MAP_HEIGHT) continue;
    if (map_at(clamp_column(ring.column[j]), py) != SIM_CODE_FREE) return true;
  }
  return false;
}

// ---- Bounce --------------------------------------------------------------------------------

// Velocity of the flipper surface under the ball: zero unless a moving flipper was hit while it
// swings into the ball; larger further from the pivot, so the tip pushes hardest.
static void flipper_surface_velocity(int index, float bx, float by, float ny, float* fx,
                                     float* fy) {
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
  const float phi = main_pair ? static_cast<float>(position * 3.14 / 7 - 0.44857142857142857)
                              : static_cast<float>((position * f.swing - f.rest) * 3.14 / 180);
  const float k = sim_ball_radius * power * r * sign;
  if (right) {
    *fx = sim_sinf(phi) * k;
    *fy = -sim_cosf(phi) * k;
  } else {
    *fx = sim_sinf(phi) * -k;
    *fy = sim_cosf(phi) * -k;
  }
}

static void ball_bounce(BallRecord* b, const Probe& p, float nx, float ny, Contacts c) {
  float fx, fy;
  const int moving = p.kind == HIT_FLIPPER ? p.moving_flipper : -1;
  flipper_surface_velocity(moving, b->x, b->y, ny, &fx, &fy);
  const float vn = b->vx * nx + b->vy * ny;
  const float e = p.kind == HIT_FLIPPER ? sim_flipper_bounce
                  : p.kind == HIT_WALL  ? sim_wall_bounce
                                        : 0.5f;
  if (vn > 0 && p.kind != HIT_FLIPPER) {
    b->vx -= (1 + e) * vn * nx;
    b->vy -= (1 + e) * vn * ny;
    if (p.kind == HIT_BUMPER) {
      b->vx -= sim_bumper_kick * nx;
      b->vy -= sim_bumper_kick * ny;
    }
  }
  // A grazing touch is not a contact the rules hear about.
  if (vn < 2.0f) {
    *c.flipper = 0;
    if (c.wall) *c.wall = 0;
  }
  if (p.kind == HIT_FLIPPER) {
    const float vr = (b->vx - fx) * nx + (b->vy - fy) * ny;
    if (vr > 0) {
      b->vx -= (1 + e) * vr * nx;
      b->vy -= (1 + e) * vr * ny;
    }
  }
}

// ---- The sub-step --------------------------------------------------------------------------

static void ball_substep(BallRecord* b, Contacts c) {
  const double dt = sim_speed_factor / 20.0;
  const double friction = 1.9999999949504854e-06;
  b->vx = static_cast<float>(b->vx + (-friction * b->vx));
  b->vy = static_cast<float>(b->vy + (sim_slope_gravity * dt - friction * b->vy));
  const float ox = b->x, oy = b->y;
  float x = static_cast<float>(ox + b->vx * dt), y = static_cast<float>(oy + b->vy * dt);

  const int cx = plat_float_to_int(x), cy = plat_float_to_int(y);
  int h = 255, code = SIM_CODE_WALL;
  if (cy >= 1 && cy < SIM_MAP_HEIGHT && cx >= 0 && cx < SIM_MAP_WIDTH) {
    h = sim_height_map ? sim_height_map[cy * SIM_MAP_WIDTH + cx] : 0;
    code = map_at(cx, cy);
  }
  // On the playfield, or under a high ramp, the ball meets the map's codes; on a raised surface
  // it meets the height mask's steps.
  const bool code_mode = code != SIM_CODE_WALL && ((h > 100 && b->z == 0) || (h == 0 && b->z <= 0));

  Probe p = {0, 0, 0, HIT_NONE, -1};
  int path_hit = 0;
  if (code_mode) {
    probe_codes(&p, x, y, b->vx, c);
    path_hit = path_check(ox, oy, double{x} - ox, double{y} - oy, b->z);
    if (path_hit) {
      x = ox, y = oy;
      if (path_hit < 12) b->vx *= 0.5f, b->vy *= 0.5f;
    }
    b->z = 0;
  } else {
    probe_heights(&p, x, y, h, c);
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
    if (code_mode && !path_hit && speed > 0.01f && probe_ring_blocked(x, y)) {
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

// Balls whose boxes do not meet are apart without the root: the rounded root of a sum of squares
// is never below the larger side.
static bool ball_boxes_meet(const BallRecord* a, const BallRecord* b) {
  return !(std::fabs(a->x - b->x) >= 26.0f || std::fabs(a->y - b->y) >= 26.0f);
}

void sim_collide_balls(BallRecord* a, BallRecord* b) {
  if (!ball_boxes_meet(a, b)) return;
  const float dx = a->x - b->x, dy = a->y - b->y;
  const float distance = std::sqrt(dx * dx + dy * dy);
  if (!(distance < 26.0f)) return;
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
