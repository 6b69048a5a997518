// The collision map: 576 x 1050 cells of element codes that the balls move on, built from the
// table's mask picture and geometry mask, with a polygon scan converter for the shapes drawn into
// it as the game goes (flippers, lock octagons, drop targets). Every fill clamps its columns.
#pragma once

#include <cstdint>

struct ImageRecord;

constexpr int SIM_MAP_WIDTH = 576;
constexpr int SIM_MAP_HEIGHT = 1050;
constexpr int SIM_MAP_CELLS = SIM_MAP_WIDTH * SIM_MAP_HEIGHT;
constexpr int SIM_PROBE_COUNT = 64;

enum SimMapCode : uint8_t {
  SIM_CODE_FREE = 0,
  SIM_CODE_WALL = 1,
  SIM_CODE_LEFT_FLIPPER = 2,
  SIM_CODE_RIGHT_FLIPPER = 3,
  SIM_CODE_BUMPER = 4,
  SIM_CODE_FLIPPER3 = 5,
  SIM_CODE_FLIPPER4 = 6,
  SIM_CODE_ONE_WAY_RIGHT = 10,  // passable while vx > 0.5
  SIM_CODE_ONE_WAY_LEFT = 11,   // passable while vx < -0.5
};

// Allocated by the game at start-up (tests may point them at their own maps).
extern uint8_t* sim_collision_map;
extern uint8_t* sim_base_map;
extern const uint8_t* sim_height_map;  // the current table's height mask

extern float sim_probe_sin[SIM_PROBE_COUNT];
extern float sim_probe_cos[SIM_PROBE_COUNT];
extern int32_t sim_edge_left[SIM_MAP_HEIGHT];
extern int32_t sim_edge_right[SIM_MAP_HEIGHT];
extern int32_t sim_span_top, sim_span_bottom;

void sim_init_direction_tables();

// Loads "<base>.png" (or .jp2/.j2k) and builds the live map with the geometry mask (255 = wall;
// may be null). A missing, wrong-size or colour picture is refused with a diagnostic: the map is
// then built from the geometry mask alone. Returns whether the picture was used.
bool sim_build_collision_map(const char* mask_base, const uint8_t* geometry_mask);
bool sim_build_collision_map_from_image(const ImageRecord& picture, const uint8_t* geometry_mask,
                                        const char* name);
uint8_t sim_code_of_mask_value(uint8_t value);

void sim_reset_spans();
void sim_scan_edge(int xa, int ya, int xb, int yb);
void sim_fill_spans(uint8_t* map, int code);
void sim_draw_octagon(int cx, int cy, float radius, int code);
void sim_draw_left_flipper(int px, int py, int angle, float length, float width, int code);
void sim_draw_right_flipper(int px, int py, int angle, float length, float width, int code);
