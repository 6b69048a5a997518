// The playfield element file (config.dat): flippers, zones, locks, lights, targets and 16 guide
// paths, and the ramps resampled from those paths. A load always starts from cleared storage, so a
// short or refused file never leaves the previous table's elements behind.
#pragma once

#include <cstdint>

#include "sim/rules_state.h"

constexpr int SIM_PATH_COUNT = 16;
constexpr int SIM_PATH_MAX_SEGMENTS = 2048;
constexpr int SIM_RESAMPLE_POINTS = 20;  // points cut from every segment of the file
// The resampler works on at most 2048 points, so a path of the file has at most 102 segments.
constexpr int SIM_FILE_PATH_MAX_SEGMENTS = SIM_PATH_MAX_SEGMENTS / SIM_RESAMPLE_POINTS;
constexpr int SIM_ELEMENT_BYTES = 40;
constexpr int SIM_SEGMENT_BYTES = 20;
constexpr int SIM_CONFIG_PATHS_OFFSET = 8120;

struct PlayfieldElement {
  int32_t x1, y1, x2, y2;
  int32_t x, y;
  int32_t unused[3];
  int32_t angle;
};

struct PathSegment {
  float x0, y0, x1, y1;
  float slope;
};

extern PlayfieldElement sim_flipper_records[4];
extern PlayfieldElement sim_zone_records[4];
extern PlayfieldElement sim_lock3, sim_lock1, sim_lock2;
extern PlayfieldElement sim_light_records[RULES_LIGHT_COUNT];
extern PlayfieldElement sim_target_records[RULES_TARGET_COUNT];
extern int32_t sim_path_counts[SIM_PATH_COUNT];
extern PathSegment sim_paths[SIM_PATH_COUNT][SIM_PATH_MAX_SEGMENTS];
extern float sim_ramp_lengths[SIM_PATH_COUNT];
extern int32_t sim_ramp_count;
extern int32_t sim_path_flags[SIM_PATH_COUNT];
extern int32_t sim_steep_ramp;
extern float sim_gravity;

// No elements and no paths or ramps (as before the first load), and the usual gravity.
void sim_config_reset();

// Reads config.dat and builds the ramps of the table in catalogue row `row` (1-based). Returns
// false, with a diagnostic, when the file is missing, short or holds an impossible path count;
// whatever could not be read stays cleared.
bool sim_load_table_config(const char* path, int row);
// Why config.dat at path would not be read whole (missing, short, an impossible path count), or
// null when it would; nothing is loaded or printed.
const char* sim_table_config_problem(const char* path);
// Resamples one path in place; returns its new total length.
float sim_build_ramp_path(int32_t* count, PathSegment* segments);

// Lengths and directions of resampled segments, safe for zero-length segments.
float sim_segment_length(const PathSegment& segment);
