// The ball's probes of the collision map and the height mask. The ring's points are made four at
// a time with SSE2 where every point truncates to an int without clamping, with the same float
// products and sums as one at a time, so both ways read the same cells.
#include "sim/internal/sim_probe.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/numeric.h"
#include "sim/internal/sim_flipper.h"
#include "sim/internal/sim_map.h"

static uint8_t map_at(int x, int y) { return sim_collision_map[y * SIM_MAP_WIDTH + x]; }
static int clamp_column(int x) { return x < 0 ? 0 : x >= SIM_MAP_WIDTH ? SIM_MAP_WIDTH - 1 : x; }
static int clamp_row(int y) { return y < 0 ? 0 : y >= SIM_MAP_HEIGHT ? SIM_MAP_HEIGHT - 1 : y; }

// ---- The ring -----------------------------------------------------------------------------------

// How far from a ball's centre its probes look: its edge, as the map sees it.
constexpr float SIM_PROBE_RADIUS = 13.0f;

static int probe_x(float x, int j) {
  return plat_float_to_int(x + SIM_PROBE_RADIUS * sim_probe_sin[j]);
}
static int probe_y(float y, int j) {
  return plat_float_to_int(y - SIM_PROBE_RADIUS * sim_probe_cos[j]);
}

// The cells under the SIM_PROBE_COUNT points SIM_PROBE_RADIUS around a ball, as probe_x and
// probe_y give them.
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
    const __m128 radius = _mm_set1_ps(SIM_PROBE_RADIUS), vx = _mm_set1_ps(x), vy = _mm_set1_ps(y);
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
static void probe_add(ProbeHits* p, int j) {
  ++p->hits;
  if (j - p->previous > SIM_PROBE_COUNT / 2) {
    p->direction_sum += j - SIM_PROBE_COUNT;
  } else {
    p->direction_sum += j;
    p->previous = j;
  }
}

// ---- Heights and codes --------------------------------------------------------------------------

static int height_at_probe(int px, int py) {
  if (py < 0) return SIM_HEIGHT_OFF_MAP;
  if (py == 0 || py >= SIM_MAP_HEIGHT) return 0;
  if (px < 0 || px >= SIM_MAP_WIDTH) return SIM_HEIGHT_OFF_MAP;
  return sim_height_map ? sim_height_map[py * SIM_MAP_WIDTH + px] : 0;
}

void sim_probe_heights(ProbeHits* p, float x, float y, int h, BallContacts c) {
  ProbeRing ring;
  probe_ring(x, y, &ring);
  for (int j = 0; j < SIM_PROBE_COUNT; ++j) {
    if (height_at_probe(ring.column[j], ring.row[j]) <= h + SIM_HEIGHT_CLIMB) continue;
    probe_add(p, j);
    p->kind = SIM_HIT_WALL;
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
  const __m128 radius = _mm_set1_ps(SIM_PROBE_RADIUS), vx = _mm_set1_ps(x), vy = _mm_set1_ps(y);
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

void sim_probe_codes(ProbeHits* p, float x, float y, float vx, BallContacts c) {
  uint8_t codes[SIM_PROBE_COUNT];
  ring_codes(x, y, codes);
  if (codes_all_free(codes)) return;
  for (int j = 0; j < SIM_PROBE_COUNT; ++j) {
    const int code = codes[j];
    if (!code_blocks(code, vx)) continue;
    probe_add(p, j);
    if (code == SIM_CODE_BUMPER) {
      p->kind = SIM_HIT_BUMPER;
      *c.bumper = 1;
    } else if (code == SIM_CODE_WALL || code == SIM_CODE_ONE_WAY_LEFT ||
               code == SIM_CODE_ONE_WAY_RIGHT) {
      p->kind = SIM_HIT_WALL;
      if (code == SIM_CODE_WALL && c.wall) *c.wall = 1;
    } else {
      p->kind = SIM_HIT_FLIPPER;
      p->moving_flipper = sim_moving_flipper_of_code(code);
      *c.flipper = 1;
    }
  }
}

// ---- The look-ahead and the second look ---------------------------------------------------------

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
  const __m128d edge_x = _mm_set1_pd(SIM_PROBE_RADIUS * ux);
  const __m128d edge_y = _mm_set1_pd(SIM_PROBE_RADIUS * uy);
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

int sim_probe_path(float ox, float oy, double dx, double dy, int32_t z) {
  const double length = std::sqrt(dx * dx + dy * dy);
  if (!(length > 0.0)) return 0;
  const double ux = dx / length, uy = dy / length;
#if defined(__SSE2__)
  // Near the map every point, and the two past them, truncates to an int without clamping.
  if (std::fabs(ox) < 1e9f && std::fabs(oy) < 1e9f && length < 1e9) {
    alignas(16) int32_t cells[16];
    path_cells(ox, oy, ux, uy, length, cells);
    for (int k = 1; k <= SIM_PATH_POINTS; ++k)
      if (path_blocked_by(sim_collision_map[cells[k - 1]], z)) return k;
    return 0;
  }
#endif
  for (int k = 1; k <= SIM_PATH_POINTS; ++k) {
    const double along = k * length * 0.0625;
    const int px = clamp_column(plat_float_to_int(ox + ux * along + SIM_PROBE_RADIUS * ux));
    const int py = clamp_row(plat_float_to_int(oy + uy * along + SIM_PROBE_RADIUS * uy));
    if (path_blocked_by(map_at(px, py), z)) return k;
  }
  return 0;
}

bool sim_probe_ring_blocked(float x, float y) {
  ProbeRing ring;
  probe_ring(x, y, &ring);
  for (int j = 0; j < SIM_PROBE_COUNT; ++j) {
    const int py = ring.row[j];
    if (py < 1 || py >= SIM_MAP_HEIGHT) continue;
    if (map_at(clamp_column(ring.column[j]), py) != SIM_CODE_FREE) return true;
  }
  return false;
}
