// The composition renderer: draws a CompositionScript's operations, in script order, into a new
// RGBA picture of the target size on the CPU. Script positions are given on a reference picture
// (1280 x 1024 in the game) and scaled to the target; text shadow offsets scale against 640 x 480.
// Every read and write is clipped to the target and to the bitmap it samples.
#pragma once

#include <cstdint>

#include "imaging/comp_reader.h"

// Target sides are kept within 1 to this.
constexpr int32_t COMP_MAX_TARGET_SIDE = 8192;

extern int32_t comp_ref_width, comp_ref_height;
extern int32_t comp_target_width, comp_target_height;
extern float comp_scale_x, comp_scale_y;        // target / reference
extern float comp_scale_x640, comp_scale_y480;  // target / (640 x 480)
// The size left by the last text rasterisation or measurement.
extern int32_t comp_text_map_width, comp_text_map_height;

// Sets the target size (each side kept within 1 to COMP_MAX_TARGET_SIDE) and the four scales.
void comp_set_target_size(int32_t width, int32_t height);

// The rectangle of the target a text operation (TEXTE or CTEXTE) of the script paints at the
// target size set, its outline and shadow included; it may reach past the target, where drawing
// clips it. False when the operation draws no text (another kind, no text, no such font).
struct CompTextBox {
  int32_t x, y, width, height;
};
bool comp_text_box(const CompositionScript* script, const CompositionOp* op, CompTextBox* box);

// A new malloc'd picture of target width x height x 4 bytes, black before the first operation;
// its alpha bytes carry no meaning. Null only when the memory cannot be had.
uint8_t* comp_render(const CompositionScript* script);
