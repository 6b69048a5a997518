// The lamps of the loaded table: one record per light, drop target and bumper zone, cut once from
// the lit and unlit playfield layers, and redrawn, only when its state changes, into the working
// playfield, its texture tiles and the 256 x 256 glow map. Drop targets are also drawn into, or
// erased from, the collision map. A lamp whose rectangle is too small, too large or starts off
// the playfield has no pixels and is never drawn.
#pragma once

#include <cstdint>

#include "table/scene/table.h"

constexpr int LAMP_MIN_SIDE = 6;    // a lamp narrower or lower has no pixels
constexpr int LAMP_MAX_SIDE = 500;  // nor one this wide or high
constexpr int LAMP_TARGET_BLOCKS = 20;
constexpr int LAMP_SPAN_ROWS = 1050;

// The loaded table's glow map and "lights" picture (256 x 256 RGB each), pointed at its pair of
// table_light_maps by table loading; null while none is set (the glow map is then never drawn).
extern uint8_t* lamp_glow_map;
extern uint8_t* lamp_lights_picture;
extern int32_t lamp_glow_dirty_top;  // glow-map rows changed since the last upload
extern int32_t lamp_glow_dirty_bottom;

// Span tables of the polygon being filled, shared by the playfield and the glow map.
extern int32_t lamp_span_left[LAMP_SPAN_ROWS];
extern int32_t lamp_span_right[LAMP_SPAN_ROWS];
extern int32_t lamp_span_top;
extern int32_t lamp_span_bottom;

extern int32_t lamp_target_object_states[LAMP_TARGET_COUNT];
extern int32_t lamp_target_object_count;

// True while the glow map is kept: render textures on and GLOW not 0.
bool lamp_glow_active();

// A new record cut from the two layers (4 bytes a pixel, rows of row_width pixels) for the
// element rectangle (x1, y1) of width x height turned by rotation degrees about its centre.
LampRecord* lamp_cut_record(int x1, int y1, int width, int height, int rotation,
                            const uint8_t* unlit_layer, const uint8_t* lit_layer, int row_width);

// Enters the edge from A to B into the span tables: rising edges on the left, falling ones on
// the right, 16.16 fixed point advanced before each row, rows outside 0 .. 1049 not written.
void lamp_scan_edge(int xa, int ya, int xb, int yb);

// lamp_draw's part in the glow map.
void lamp_blend_glow(const LampRecord* record, int lit);

// Copies the unlit layer into the working playfield, clears the glow map, cuts every light,
// target and zone lamp of the loaded elements and draws each one unlit.
void lamp_build_all(const uint8_t* unlit_layer, const uint8_t* lit_layer, int row_width);

// Drop-target block j of the layout into the collision map: fill 1 wall, 0 free. Only blocks 0
// to 19 of type drop target are drawn.
void lamp_draw_target_in_map(int j, int fill);

void lamp_free_all();
