// The glass over the table, which reflects a background picture and, near the far end, the
// backbox's display, both added faintly over the finished frame; and the glow source, the
// picture the frame drivers blur and add over the screen: only lit lamps and the balls are
// bright in it, while the table box, the backbox and the flippers hide what lies behind them.
#pragma once

#include <cstdint>

#include "table/scene/table.h"

// The display's reflection (a vertical quad hanging from the glass's far edge) and the glass, a
// hexagon notched where that reflection shows; both made once, on first use, and kept until the
// tables are released before the engine shuts down.
extern RenderBuffer scene_panel_buffer;
extern RenderBuffer scene_glass_buffer;
extern int32_t scene_quads_built;

void scene_build_playfield_quads();
// Destroys both quads; the next glass draw builds them again (on the device of that time).
void scene_free_playfield_quads();

// Where the ray from the eye through a lower corner of the reflection meets the glass plane.
Vector3 scene_glass_point(const Vector3& eye, const Vector3& corner);
// The glass's texture coordinates for one of its corners seen from the eye.
void scene_glass_texcoords(const Vector3& eye, const Vector3& corner, float* uv);

// The glass alone, with the glow source's picture: the last step of scene_draw_glow_source.
void scene_draw_glow_source_glass();
