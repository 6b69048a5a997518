// The shadow spot, the lens table and the ball reflections.
#include "table/scene/internal/scene_textures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/lib3d.h"
#include "table/scene/internal/lamp_layers.h"

// Computes the pictures drawn under and on the balls: a round shadow spot faded by alpha, and a
// small reflection per ball. The reflection runs in two stages. scene_make_lens_textures fills the
// shared table scene_lens_table with one sampling offset per texel and creates black textures,
// then scene_update_ball_texture applies those offsets at the ball's position and uploads the
// result. Updates do nothing until that table exists, and again once scene_free_lens_table has
// released it at table unload.
const int scene_ball_texture_slots[SCENE_BALL_TEXTURE_COUNT] = {
    LIB3D_SLOT_BALL_REFLECTIONS, LIB3D_SLOT_BALL_REFLECTIONS + 1, LIB3D_SLOT_BALL_REFLECTIONS + 2,
    LIB3D_SLOT_BALL_REFLECTIONS + 3, LIB3D_SLOT_BALL_REFLECTIONS + 4};

// The reflection scene_update_ball_texture computes for the texture (table_state.cpp).
extern uint8_t scene_reflection_block[SCENE_LENS_CELLS * 3];

namespace {

// Also the row stride used to index the playfield pixels, so it has to match that picture's real
// width.
constexpr int SCENE_PLAYFIELD_WIDTH = 576;
constexpr int SCENE_PLAYFIELD_HEIGHT = 1050;
constexpr float SCENE_LENS_FACE_RADIUS = 28.0f;  // inside it the ball mirrors the environment

int scene_clamp(int value, int low, int high) { return std::min(std::max(value, low), high); }

// Turns a texel's offset from the lens centre into a sampling offset along the same direction (e,
// f). Mask 0 marks the mirrored face, any other value the rim that shows the playfield.
SceneLensCell scene_lens_cell(int b, int c) {
  float d = std::sqrt(static_cast<float>(b * b + c * c));
  // The centre has no direction; returning here avoids dividing by zero.
  if (d == 0.0f) return {0, 0, 0};
  float e = static_cast<float>(b) / d, f = static_cast<float>(c) / d;
  if (d < SCENE_LENS_FACE_RADIUS) {
    // The square root pushes samples outward: at b = 7, c = 0, l is 14 and dx is 35. Offsets stay
    // within 70 either way, so they fit int8_t.
    float l = SCENE_LENS_FACE_RADIUS * std::sqrt(d / SCENE_LENS_FACE_RADIUS);
    return {static_cast<int8_t>(80 * e * l / 32), static_cast<int8_t>(80 * f * l / 32), 0};
  }
  int mask = static_cast<int>(48 - (d - SCENE_LENS_FACE_RADIUS) * 48 / 32);
  // 2048 is 32 * 32 * 2, the squared distance to the farthest corner. At b = -32, c = 0, d is 32,
  // fall about 0.91, dx -53 and mask 42.
  float fall = 1 - (d - SCENE_LENS_FACE_RADIUS) / std::sqrt(2048.0f);
  float h = 64 * fall * fall;
  return {static_cast<int8_t>(h * e), static_cast<int8_t>(h * f),
          static_cast<uint8_t>(std::max(mask, 1))};
}

}  // namespace

void scene_compute_shadow_pixels(uint8_t* rgba) {
  for (int row = 0; row < SCENE_SHADOW_SIZE; row++) {
    for (int column = 0; column < SCENE_SHADOW_SIZE; column++) {
      int i = column - 64, j = row - 64;
      // Capping r at 1 keeps the corners, which lie beyond 64 texels, from taking the root of a
      // negative number below.
      float r = std::min(std::sqrt(static_cast<float>(i * i + j * j)) / 64.0f, 1.0f);
      uint8_t* texel = rgba + 4 * (row * SCENE_SHADOW_SIZE + column);
      texel[0] = texel[1] = texel[2] = 0;
      // Opaque at the centre, clear at the edge: 48 texels out, r is 0.75 and alpha 127.
      texel[3] = static_cast<uint8_t>(255 * std::sqrt(1 - r));
    }
  }
}

void scene_compute_lens_table(SceneLensCell* cells) {
  for (int row = 0; row < SCENE_LENS_SIZE; row++) {
    for (int column = 0; column < SCENE_LENS_SIZE; column++) {
      cells[row * SCENE_LENS_SIZE + column] = scene_lens_cell(column - 32, row - 32);
    }
  }
}

void scene_compute_ball_reflection(const SceneLensCell* cells, const uint8_t* environment,
                                   const uint8_t* playfield, int x, int y, uint8_t* rgb) {
  // The face mirrors a window of the environment that slides as the ball crosses the table.
  const int u0 = 160 - x * 80 / SCENE_PLAYFIELD_WIDTH;
  // Moves against the ball: y = 0 gives 160, y = 525 gives 120, y = 1050 gives 80.
  const int v0 = 160 - y * 80 / SCENE_PLAYFIELD_HEIGHT;
  for (int k = 0; k < SCENE_LENS_CELLS; k++) {
    const SceneLensCell& cell = cells[k];
    uint8_t* out = rgb + 3 * k;
    if (cell.mask == 0) {
      int u = scene_clamp(cell.dx + u0, 0, SCENE_ENVIRONMENT_SIZE - 1);
      int v = scene_clamp(cell.dy + v0, 0, SCENE_ENVIRONMENT_SIZE - 1);
      const uint8_t* in = environment + 4 * (v * SCENE_ENVIRONMENT_SIZE + u);
      for (int channel = 0; channel < 3; channel++) {
        // The sum is an int, so 250 + 18 is capped at 255 instead of wrapping.
        out[channel] = static_cast<uint8_t>(std::min(in[channel] + 18, 255));
      }
    } else {
      // Near the table's edge the offset can leave the picture; the clamp repeats the border
      // pixel.
      int px = scene_clamp(x + cell.dx, 0, SCENE_PLAYFIELD_WIDTH - 1);
      int py = scene_clamp(y + cell.dy, 0, SCENE_PLAYFIELD_HEIGHT - 1);
      const uint8_t* in = playfield + 4 * (py * SCENE_PLAYFIELD_WIDTH + px);
      for (int channel = 0; channel < 3; channel++) out[channel] = in[channel] >> 1;
    }
  }
}

void scene_make_shadow_texture() {
  std::vector<uint8_t> pixels(SCENE_SHADOW_SIZE * SCENE_SHADOW_SIZE * 4);
  scene_compute_shadow_pixels(pixels.data());
  // The spot is all alpha: its texture keeps the channel.
  lib3d_load_texture_at(LIB3D_TEX_ALPHA, SCENE_SHADOW_SIZE, lib3d_context, LIB3D_SLOT_SHADOW_SPOT,
                        pixels.data(), SCENE_SHADOW_SIZE);
}

void scene_make_lens_textures(int ball) {
  if (!scene_lens_table) {
    scene_lens_table =
        static_cast<SceneLensCell*>(std::malloc(sizeof(SceneLensCell) * SCENE_LENS_CELLS));
  }
  scene_compute_lens_table(scene_lens_table);
  int flags = 0;
  if (lib3d_option_switch_on(lib3d_context, "X")) flags |= LIB3D_TEX_MIP;
  if (lib3d_option_switch_on(lib3d_context, "Y")) flags |= LIB3D_TEX_CLAMP;
  int size = SCENE_LENS_SIZE;
  int largest = lib3d_get_option(lib3d_context, "D");
  // The option can only shrink the textures; zero or less leaves the full size.
  if (largest > 0 && largest < size) size = largest;
  std::vector<uint8_t> black(SCENE_LENS_CELLS * 4, 0);
  for (int slot : {scene_ball_texture_slot(ball), LIB3D_SLOT_PLUNGER}) {
    lib3d_create_texture_at(slot, size, size, black.data(), SCENE_LENS_SIZE, SCENE_LENS_SIZE,
                            flags);
  }
}

void scene_update_ball_texture(int ball, int x, int y) {
  TextureRecord* record = lib3d_texture(scene_ball_texture_slot(ball));
  if (!scene_lens_table || !scene_environment_pixels || !lamp_playfield_pixels || !record) return;
  // All balls share scene_reflection_block, so each result is uploaded before another call
  // overwrites it.
  scene_compute_ball_reflection(scene_lens_table, scene_environment_pixels, lamp_playfield_pixels,
                                x, y, scene_reflection_block);
  lib3d_texmgr_update_rect(0, 0, record, SCENE_LENS_SIZE, SCENE_LENS_SIZE, scene_reflection_block);
}

void scene_free_lens_table() {
  std::free(scene_lens_table);
  // The null pointer stops later updates and makes the next scene_make_lens_textures allocate
  // again.
  scene_lens_table = nullptr;
}

int scene_ball_texture_slot(int ball) {
  // A negative index gets the first slot, one past the end the last.
  return scene_ball_texture_slots[scene_clamp(ball, 0, SCENE_BALL_TEXTURE_COUNT - 1)];
}
