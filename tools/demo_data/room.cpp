// data/gfx/bar.3d and bar_proj.3d, the room around the table, and its nine material pictures
// (256 x 256, repeating), each drawn from a few bands, grids and noise.
#include <cmath>

#include "tools/demo_data/data_files.h"
#include "tools/demo_data/mesh_3d.h"
#include "tools/demo_data/pictures.h"
#include "tools/demo_data/shared_writers.h"

namespace {

// Writes the room's two meshes, then paints one square picture per material and saves it as PNG.
// Each painter is a plain function from a pixel position to a colour, and a table pairs it with
// the name of its picture. The writer walks that table and calls the painter for every pixel, so a
// new material needs only a function and a table row. Painters share no state and depend only on x
// and y.
constexpr int MATERIAL_SIZE = 256;
constexpr float TAU = 6.2831853f;

using MaterialShader = DemoColour (*)(int x, int y);

// The cosine repeats every 32 pixels, giving eight whole stripes over the width, so the stripes
// join where the picture repeats. The lighter red peaks at x = 0 and the darker at x = 16.
DemoColour demo_wallpaper(int x, int y) {
  const float stripe = 0.5f + 0.5f * std::cos(TAU * float(x) / 32.0f);
  const DemoColour base = demo_mix({110, 24, 36}, {150, 44, 52}, stripe);
  return demo_scale(base, 0.9f + 0.15f * demo_noise(float(x), float(y), 8, 1));
}

DemoColour demo_panel(int x, int y) {
  // Noise coordinates run fifteen times faster across than down, which draws the grain out into
  // vertical streaks.
  const float grain = demo_noise(float(x) * 6, float(y) * 0.4f, 16, 2);
  DemoColour wood = demo_mix({92, 56, 30}, {130, 82, 44}, grain);
  if (x % 128 < 6 || y % 256 < 6) wood = demo_scale(wood, 0.55f);  // grooves between panels
  return wood;
}

DemoColour demo_floor_tiles(int x, int y) {
  // Four tiles a side is an even number, so the checks still alternate across a repeat. At (70,
  // 10) the sum is 1 + 0, a dark tile.
  const bool dark = ((x / 64) + (y / 64)) % 2 == 1;
  DemoColour tile = dark ? DemoColour{40, 40, 46} : DemoColour{212, 208, 196};
  if (x % 64 < 2 || y % 64 < 2) tile = {120, 118, 110};
  return demo_scale(tile, 0.92f + 0.1f * demo_noise(float(x), float(y), 6, 3));
}

DemoColour demo_ceiling(int x, int y) {
  DemoColour plaster = demo_scale({226, 222, 210}, 0.94f + 0.06f * demo_hash(x, y, 4));
  if (x % 128 < 3 || y % 128 < 3) plaster = {170, 166, 156};
  return plaster;
}

DemoColour demo_door(int x, int y) {
  DemoColour wood = demo_mix({70, 40, 22}, {98, 60, 32}, demo_noise(float(x) * 4, float(y), 24, 5));
  const bool inset = (x > 40 && x < 216) && ((y > 24 && y < 112) || (y > 144 && y < 232));
  if (inset) wood = demo_scale(wood, 0.8f);
  // Painted last so it covers the wood: radius 8 around (220, 128), level with the gap between the
  // two insets.
  const float kx = float(x) - 220, ky = float(y) - 128;
  if (kx * kx + ky * ky < 64) wood = {200, 170, 60};  // brass knob
  return wood;
}

DemoColour demo_chrome(int x, int y) {
  const float v = float(y) / MATERIAL_SIZE;
  // The inner sine makes one full wave over the width, so the bent bands meet at the left and
  // right edges.
  const float band = 0.5f + 0.5f * std::sin(TAU * (v * 1.5f + 0.1f * std::sin(TAU * x / 256.0f)));
  const float sky = v < 0.45f ? 1.0f : 0.35f;
  const float level = 60 + 170 * band * sky + 25 * demo_noise(float(x), float(y), 32, 6);
  return {level * 0.95f, level * 0.97f, level * 1.05f};
}

DemoColour demo_leather(int x, int y) {
  const DemoColour base = {96, 26, 20};
  float shade = 0.8f + 0.25f * demo_noise(float(x), float(y), 3, 7);
  // Offsets from the middle of a 64-pixel cell. Shade is multiplied by 0.75 at the middle, 0.875
  // at distance 10 and 1 from 20 outward.
  const float bx = float(x % 64) - 32, by = float(y % 64) - 32;
  shade *= 0.75f + 0.25f * std::min(1.0f, std::sqrt(bx * bx + by * by) / 20.0f);  // tufts
  return demo_scale(base, shade);
}

DemoColour demo_wood(int x, int y) {
  // Lines lie 24 pixels apart down the picture; a noise change of 0.5 shifts them by one whole
  // ring.
  const float rings =
      std::sin(TAU * (float(y) / 24.0f + 2.0f * demo_noise(float(x), float(y), 64, 8)));
  return demo_mix({118, 70, 34}, {160, 104, 54}, 0.5f + 0.5f * rings);
}

DemoColour demo_cloth(int x, int y) {
  const bool weave = ((x / 2) + (y / 2)) % 2 == 0;
  DemoColour cloth = weave ? DemoColour{24, 96, 52} : DemoColour{20, 84, 46};
  const float cx = float(x) - 128, cy = float(y) - 128;
  const float r = std::sqrt(cx * cx + cy * cy);
  if (r > 70 && r < 86) cloth = {220, 180, 40};  // a ring motif
  return cloth;
}

struct MaterialPicture {
  const char* name;
  MaterialShader shade;
};

const MaterialPicture demo_materials[] = {
    {"mur", demo_wallpaper},  {"mur2", demo_panel}, {"sol", demo_floor_tiles},
    {"plafon", demo_ceiling}, {"porte", demo_door}, {"chrome2", demo_chrome},
    {"cuir", demo_leather},   {"bois", demo_wood},  {"toile", demo_cloth},
};

}  // namespace

bool demo_write_room(const std::string& root) {
  const std::string gfx = root + "/data/gfx/";
  bool written = demo_write_bytes(gfx + "bar.3d", demo_3d_bytes(demo_room_mesh()));
  // The write stands before && so that an earlier failure is remembered without skipping the
  // remaining files.
  written = demo_write_bytes(gfx + "bar_proj.3d", demo_3d_bytes(demo_room_proj_mesh())) && written;
  for (const MaterialPicture& material : demo_materials) {
    DemoCanvas canvas = demo_canvas(MATERIAL_SIZE, MATERIAL_SIZE, {0, 0, 0});
    for (int y = 0; y < MATERIAL_SIZE; ++y)
      for (int x = 0; x < MATERIAL_SIZE; ++x) demo_set_pixel(&canvas, x, y, material.shade(x, y));
    written = demo_write_png(gfx + material.name, canvas) && written;
  }
  return written;
}
