// The collision map's building: the direction probes, the mask picture's reading and its codes,
// and the flippers and the scan converter's edges drawn into the map. Every fill clamps its
// columns.
#pragma once

#include <cstdint>

#include "sim/sim.h"

constexpr int SIM_PROBE_COUNT = 64;

extern float sim_probe_sin[SIM_PROBE_COUNT];
extern float sim_probe_cos[SIM_PROBE_COUNT];
extern int32_t sim_edge_left[SIM_MAP_HEIGHT];
extern int32_t sim_edge_right[SIM_MAP_HEIGHT];
extern int32_t sim_span_top, sim_span_bottom;

// Loads "<base>.png" (or .jp2/.j2k) and builds the live map with the geometry mask; a missing
// picture is refused with a diagnostic like a wrong one. Returns whether the picture was used.
bool sim_build_collision_map(const char* mask_base, const uint8_t* geometry_mask);
uint8_t sim_code_of_mask_value(uint8_t value);

void sim_draw_left_flipper(int px, int py, int angle, float length, float width, int code);
void sim_draw_right_flipper(int px, int py, int angle, float length, float width, int code);
