// The playfield element file (config.dat): its layout, the resampling of its 16 guide paths into
// ramps, and the ramps' lengths and flags. A load always starts from cleared storage, so a short
// or refused file never leaves the previous table's elements behind.
#pragma once

#include <cstdint>

#include "sim/sim.h"

constexpr int SIM_RESAMPLE_POINTS = 20;  // points cut from every segment of the file
// The resampler works on at most 2048 points, so a path of the file has at most 102 segments.
constexpr int SIM_FILE_PATH_MAX_SEGMENTS = SIM_PATH_MAX_SEGMENTS / SIM_RESAMPLE_POINTS;
constexpr int SIM_ELEMENT_BYTES = 40;
constexpr int SIM_SEGMENT_BYTES = 20;
constexpr int SIM_CONFIG_PATHS_OFFSET = 8120;

extern float sim_ramp_lengths[SIM_PATH_COUNT];
extern int32_t sim_path_flags[SIM_PATH_COUNT];
extern int32_t sim_steep_ramp;

// Resamples one path in place; returns its new total length.
float sim_build_ramp_path(int32_t* count, PathSegment* segments);

// Lengths and directions of resampled segments, safe for zero-length segments.
float sim_segment_length(const PathSegment& segment);
