// The composition renderer's own scales: text shadow offsets scale against 640 x 480, and the
// size left by the last text rasterisation. The target size and the renderer are in the face.
#pragma once

#include <cstdint>

#include "imaging/internal/comp_reader.h"

// Target sides are kept within 1 to this.
constexpr int32_t COMP_MAX_TARGET_SIDE = 8192;

extern float comp_scale_x640, comp_scale_y480;  // target / (640 x 480)
// The size left by the last text rasterisation or measurement.
extern int32_t comp_text_map_width, comp_text_map_height;
