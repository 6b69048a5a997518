// Building the collision map: the direction tables, the mask picture's grey values turned into
// cell codes (sixteen cells at a time) with the table geometry's walls over them, and the scan
// converter that draws flippers and octagons. A missing or unusable mask leaves a free map with
// only the geometry's walls, and says why.
#include "sim/internal/sim_map.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "imaging/imaging.h"
#include "platform/numeric.h"
#include "sim/internal/sim_trig.h"
#include "sim/sim_imports.h"

void sim_init_direction_tables() {
  for (int i = 0; i < SIM_PROBE_COUNT; ++i) {
    const double a = i * 2 * 3.14159 / SIM_PROBE_COUNT;
    sim_probe_sin[i] = static_cast<float>(sim_sin(a));
    sim_probe_cos[i] = static_cast<float>(sim_cos(a));
  }
}

// ---- Building from the mask ---------------------------------------------------------------------

uint8_t sim_code_of_mask_value(uint8_t value) {
  switch (value) {
    case 1: return SIM_CODE_ONE_WAY_RIGHT;
    case 2: return SIM_CODE_WALL;
    case 3: return SIM_CODE_BUMPER;
    case 4: return SIM_CODE_ONE_WAY_LEFT;
    default: return SIM_CODE_FREE;
  }
}

// The whole-map passes work on sixteen cells at a time through the compiler's vector extension
// (byte compares of SSE2 on x86-64, NEON on ARM): they run over the 604,800 cells at every table
// load, and lanes cost a fraction of the loads, stores and (in checked builds) memory checks of
// a pass per cell.
typedef uint8_t MapLanes __attribute__((vector_size(16)));
static_assert(SIM_MAP_CELLS % sizeof(MapLanes) == 0);

static inline MapLanes map_load(const uint8_t* at) {
  MapLanes lanes;
  std::memcpy(&lanes, at, sizeof lanes);
  return lanes;
}

static inline void map_store(uint8_t* at, MapLanes lanes) { std::memcpy(at, &lanes, sizeof lanes); }

// 0xFF in each lane where the geometry is a wall (255), 0 elsewhere.
static inline MapLanes map_walls_at(const uint8_t* geometry_mask) {
  return reinterpret_cast<MapLanes>(map_load(geometry_mask) == 0xFF);
}

static inline MapLanes map_with_walls(MapLanes cells, MapLanes walls) {
  return (cells & ~walls) | (walls & uint8_t{SIM_CODE_WALL});
}

// The geometry's walls made walls of the map (never inlined, as below).
[[gnu::noinline]] static void map_apply_geometry(uint8_t* map, const uint8_t* geometry_mask) {
  for (int i = 0; i < SIM_MAP_CELLS; i += sizeof(MapLanes))
    map_store(map + i, map_with_walls(map_load(map + i), map_walls_at(geometry_mask + i)));
}

// Every cell's code from the picture, with the geometry's walls over them, in one pass. Each of
// the four values that are not free ground is found with one compare; every other value stays
// free ground (code 0). Never inlined: the fuzz build leaves this function's branch-free loop
// without coverage callbacks, and that goes by function.
static_assert(SIM_CODE_FREE == 0);
template <bool with_geometry>
[[gnu::noinline]] static void map_translate_mask(uint8_t* map, const uint8_t* pixels,
                                                 const uint8_t* geometry_mask) {
  uint8_t code_of[5];
  for (int value = 1; value <= 4; ++value)
    code_of[value] = sim_code_of_mask_value(static_cast<uint8_t>(value));
  for (int i = 0; i < SIM_MAP_CELLS; i += sizeof(MapLanes)) {
    const MapLanes values = map_load(pixels + i);
    MapLanes cells = {};
    for (int value = 1; value <= 4; ++value)
      cells |= reinterpret_cast<MapLanes>(values == static_cast<uint8_t>(value)) & code_of[value];
    if constexpr (with_geometry) cells = map_with_walls(cells, map_walls_at(geometry_mask + i));
    map_store(map + i, cells);
  }
}

static bool map_picture_fits(const ImageRecord& picture, const char* name) {
  if (!picture.pixels) {
    sim_print("%s: no collision mask picture", name);
    return false;
  }
  if (picture.width != SIM_MAP_WIDTH || picture.height != SIM_MAP_HEIGHT) {
    sim_print("%s: collision mask is %d x %d, not %d x %d", name, picture.width, picture.height,
              SIM_MAP_WIDTH, SIM_MAP_HEIGHT);
    return false;
  }
  if (!picture.is_grey) {
    sim_print("%s: collision mask is not an 8-bit grey picture", name);
    return false;
  }
  return true;
}

bool sim_build_collision_map_from_image(const ImageRecord& picture, const uint8_t* geometry_mask,
                                        const char* name) {
  if (!sim_collision_map) return false;
  const bool fits = map_picture_fits(picture, name);
  if (fits) {
    if (geometry_mask)
      map_translate_mask<true>(sim_collision_map, picture.pixels, geometry_mask);
    else
      map_translate_mask<false>(sim_collision_map, picture.pixels, nullptr);
    return true;
  }
  std::memset(sim_collision_map, SIM_CODE_FREE, SIM_MAP_CELLS);
  if (geometry_mask) map_apply_geometry(sim_collision_map, geometry_mask);
  return false;
}

bool sim_build_collision_map(const char* mask_base, const uint8_t* geometry_mask) {
  ImageRecord picture = {};
  img_load_image(&picture, mask_base);
  const bool used = sim_build_collision_map_from_image(picture, geometry_mask, mask_base);
  std::free(picture.pixels);
  return used;
}

// ---- Scan conversion ----------------------------------------------------------------------------

void sim_reset_spans() {
  sim_span_top = SIM_MAP_HEIGHT;
  sim_span_bottom = -SIM_MAP_HEIGHT;
}

void sim_scan_edge(int xa, int ya, int xb, int yb) {
  if (ya == yb) return;
  if (ya < sim_span_top) sim_span_top = ya;
  if (yb < sim_span_top) sim_span_top = yb;
  if (ya > sim_span_bottom) sim_span_bottom = ya;
  if (yb > sim_span_bottom) sim_span_bottom = yb;
  int32_t* edge = ya < yb ? sim_edge_right : sim_edge_left;
  int x0 = xa, y0 = ya, x1 = xb, y1 = yb;
  if (ya > yb) {
    x0 = xb, y0 = yb, x1 = xa, y1 = ya;
  }
  // 64 bits throughout: coordinates come from scripts and data and may be far off the map, and
  // the walk starts at the first row on it, so that an edge from far above costs no more than
  // the rows it writes.
  const int64_t height = int64_t{y1} - y0;
  const int64_t step = (int64_t{x1} - x0) * 65536 / height;
  const int64_t first = y0 < 0 ? -int64_t{y0} : 0;
  const int64_t end = std::min(height, int64_t{SIM_MAP_HEIGHT} - y0);
  for (int64_t k = first; k < end; ++k) {
    const int row = static_cast<int>(y0 + k);
    const int64_t fixed = int64_t{x0} * 65536 + (k + 1) * step;
    const int64_t x = fixed >> 16;
    edge[row] = static_cast<int32_t>(x < INT32_MIN ? INT32_MIN : x > INT32_MAX ? INT32_MAX : x);
  }
  if (sim_span_top < 0) sim_span_top = 0;
  if (sim_span_bottom >= SIM_MAP_HEIGHT) sim_span_bottom = SIM_MAP_HEIGHT - 1;
}

void sim_fill_spans(uint8_t* map, int code) {
  if (!map) return;
  for (int row = sim_span_top; row < sim_span_bottom; ++row) {
    if (row < 0 || row >= SIM_MAP_HEIGHT) continue;
    // Lock positions are script-writable, so a shape may reach past the columns.
    const int32_t left = sim_edge_left[row] < 0 ? 0 : sim_edge_left[row];
    const int32_t right = sim_edge_right[row] > SIM_MAP_WIDTH ? SIM_MAP_WIDTH : sim_edge_right[row];
    if (right > left)
      std::memset(map + row * SIM_MAP_WIDTH + left, code, static_cast<size_t>(right - left));
  }
}

// ---- Shapes -------------------------------------------------------------------------------------

static void map_fill_polygon(const int* xs, const int* ys, int count, int code) {
  sim_reset_spans();
  for (int i = 0; i < count; ++i) {
    const int j = (i + 1) % count;
    sim_scan_edge(xs[i], ys[i], xs[j], ys[j]);
  }
  sim_fill_spans(sim_collision_map, code);
}

void sim_draw_octagon(int cx, int cy, float radius, int code) {
  int xs[8], ys[8];
  for (int i = 0; i < 8; ++i) {
    // Single precision on purpose: the fill rows depend on it.
    const float a = static_cast<float>(i) * 6.2831854820251465f * 0.125f;
    xs[i] = plat_float_to_int(static_cast<float>(cx) + radius * sim_cosf(a));
    ys[i] = plat_float_to_int(static_cast<float>(cy) + radius * sim_sinf(a));
  }
  map_fill_polygon(xs, ys, 8, code);
}

static const float flipper_outline_u[8] = {0, 7, 8.5f, 8.5f, 7, 0, -1.1f, -1.1f};
static const float flipper_outline_v[8] = {-2.5f, -1.5f, -0.5f, 0.5f, 1.5f, 2.5f, 1, -1};

static void map_draw_flipper(int px, int py, int angle, float length, float width, int code,
                             float sign) {
  const float a = static_cast<float>(angle) * 2 * 3.14159f / 360;
  const float c = sim_cosf(a), s = sim_sinf(a);
  int xs[8], ys[8];
  for (int i = 0; i < 8; ++i) {
    const float u = sign * flipper_outline_u[i], v = sign * flipper_outline_v[i];
    xs[i] = plat_float_to_int(px + u * length * c + v * width * s);
    ys[i] = plat_float_to_int(py + v * width * c - u * length * s);
  }
  map_fill_polygon(xs, ys, 8, code);
}

void sim_draw_left_flipper(int px, int py, int angle, float length, float width, int code) {
  map_draw_flipper(px, py, angle, length, width, code, 1.0f);
}

void sim_draw_right_flipper(int px, int py, int angle, float length, float width, int code) {
  map_draw_flipper(px, py, -angle, length, width, code, -1.0f);
}
