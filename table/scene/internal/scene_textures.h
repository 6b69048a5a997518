// Textures the table scene computes instead of loading: the soft shadow spot under every ball,
// and the ball reflection textures, rebuilt every frame through a fixed lens table that gives
// each texel of the ball's picture the point it mirrors: the environment picture on the ball's
// face, the lit playfield around the ball on its rim.
#pragma once

#include <cstdint>

#include "table/scene/table.h"

constexpr int SCENE_SHADOW_SIZE = 128;
constexpr int SCENE_LENS_SIZE = 64;
constexpr int SCENE_LENS_CELLS = SCENE_LENS_SIZE * SCENE_LENS_SIZE;
constexpr int SCENE_BALL_TEXTURE_COUNT = 5;

// One cell of the lens table: the offset of the point the texel mirrors, and 0 for the ball's
// face (the environment) or the rim's weight otherwise (the playfield).
struct SceneLensCell {
  int8_t dx;
  int8_t dy;
  uint8_t mask;
};

// Reflection texture slots of balls 0 to 4.
extern const int scene_ball_texture_slots[SCENE_BALL_TEXTURE_COUNT];
// The lens table, made by scene_make_lens_textures and freed at table unload; null between.
extern SceneLensCell* scene_lens_table;

// Recomputes the lens table and makes ball i's reflection texture and the plunger's texture,
// both 64 x 64 black (mip levels when option X, clamped when option Y, no larger than option D).
void scene_make_lens_textures(int ball);
void scene_free_lens_table();

// 128 x 128 RGBA: black, alpha 255 x sqrt(1 - r) at r = distance / 64 from the centre, capped.
void scene_compute_shadow_pixels(uint8_t* rgba);
// The 64 x 64 cells, row after row, cell (column, row) standing for the point
// (column - 32, row - 32) of the ball's picture.
void scene_compute_lens_table(SceneLensCell* cells);
// The 64 x 64 RGB reflection of a ball at the playfield point (x, y): environment texels
// brightened by 18 for the face, playfield pixels (576 x 1050 RGBA) halved for the rim, every
// lookup clamped to its picture.
void scene_compute_ball_reflection(const SceneLensCell* cells, const uint8_t* environment,
                                   const uint8_t* playfield, int x, int y, uint8_t* rgb);
// The reflection slot of a ball index, bounded to the slots that exist: multiball counts more
// balls than there are reflection textures.
int scene_ball_texture_slot(int ball);
