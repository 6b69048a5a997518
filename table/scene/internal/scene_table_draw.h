// The loaded table as it stands, drawn tile by tile: playfield, walls, ramps, chrome tubes and
// pegs, the drop targets up or down, the bumpers lit while their zones flash, the room under its
// three coloured lights with its precomputed shadow, the backbox, the table box and the gates;
// then, in two blended passes, the translucent ramps. The room's projected shadow is built on
// the first draw after each table load (scene_shadow_prepared, which table loading clears).
#pragma once

#include <cstdint>

#include "table/scene/table.h"

// The drop-target faces of tile `tile` of catalogue row `row` raised or lowered by the target
// states, then the tile's object buffer drawn.
void scene_draw_object_mesh(int row, int tile);

// Sets the buffer's own effect's "WORLD" (the device's current world), "VIEWPROJ", "color"
// (r, g, b, 0), "alpha" (1, 1, 1, 0) and "tex" (a texture slot); nothing without an effect.
void scene_set_effect_parameters(RenderBuffer& buffer, float r, float g, float b, int32_t slot);
