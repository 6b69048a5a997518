// A table's element textures (gfx/): the bumper bodies and rims unlit and lit, the flipper, the
// cabinet's inner walls, the backbox panel with room for the score display, and the cabinet's
// rim in three 256-wide pieces. Colours follow the table's own colour.
#include <algorithm>
#include <cmath>

#include "tools/demo_data/pictures.h"
#include "tools/demo_data/table_writers.h"

namespace {

constexpr float TAU = 6.2831853f;

DemoColour demo_table_tint(const TableModel& model) {
  return {model.catalogue.table_colour[0] * 255, model.catalogue.table_colour[1] * 255,
          model.catalogue.table_colour[2] * 255};
}

// A bumper body: a star of rays on the cap and bands round the side, brighter when lit.
DemoCanvas demo_bumper(DemoColour tint, bool lit) {
  DemoCanvas canvas = demo_canvas(128, 128, {0, 0, 0});
  const DemoColour cap = lit ? DemoColour{255, 250, 200} : demo_mix(tint, {255, 255, 255}, 0.3f);
  const DemoColour ray = lit ? DemoColour{255, 180, 40} : demo_scale(tint, 0.6f);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) {
      const float dx = float(x) - 64, dy = float(y) - 64;
      const float angle = std::atan2(dy, dx);
      const bool on_ray = std::cos(angle * 8) > 0.6f;
      DemoColour c = on_ray ? ray : cap;
      if (std::sqrt(dx * dx + dy * dy) > 56)
        c = lit ? DemoColour{255, 60, 40} : DemoColour{150, 30, 24};
      demo_set_pixel(&canvas, x, y, c);
    }
  return canvas;
}

// The bumper's lower bands: a ring of chrome and colour, sized by the picture's width.
DemoCanvas demo_bumper_rim(DemoColour tint, bool lit) {
  DemoCanvas canvas = demo_canvas(128, 128, {0, 0, 0});
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) {
      const float band = 0.5f + 0.5f * std::sin(TAU * float(y) / 32.0f);
      DemoColour c = demo_mix({90, 90, 100}, {230, 230, 240}, band);
      if ((y / 16) % 4 == 1)
        c = lit ? demo_mix(tint, {255, 255, 255}, 0.5f) : demo_scale(tint, 0.7f);
      demo_set_pixel(&canvas, x, y, c);
    }
  return canvas;
}

// The flipper: white plastic on the cap (v 0 to 0.49), a red rubber band low on the sides
// (v 0.72 to 1).
DemoCanvas demo_flipper(DemoColour tint) {
  DemoCanvas canvas = demo_canvas(256, 256, {235, 235, 230});
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      DemoColour c = demo_scale({240, 238, 232}, 0.92f + 0.08f * demo_hash(x, y, 21));
      if (y < 125 && std::abs(y - 62) < 8) c = demo_scale(tint, 0.8f);
      if (y >= 184) c = y >= 224 ? DemoColour{200, 30, 30} : DemoColour{245, 245, 240};
      demo_set_pixel(&canvas, x, y, c);
    }
  return canvas;
}

// The four inner walls of the cabinet, one quarter band of v each, in wood of four shades.
DemoCanvas demo_inner_walls(DemoColour tint) {
  DemoCanvas canvas = demo_canvas(256, 256, {0, 0, 0});
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const float grain = demo_noise(float(x), float(y) * 6, 20, 22);
      const float shade = 0.7f + 0.1f * float(y / 64);
      DemoColour c = demo_mix({90, 56, 30}, demo_mix({150, 100, 56}, tint, 0.3f), grain);
      if (y % 64 < 4) c = {40, 40, 44};
      demo_set_pixel(&canvas, x, y, demo_scale(c, shade));
    }
  return canvas;
}

// The backbox panel: art in the table's colours round a black window, left 5 to 250 and top 175
// to 228, where the score display is written.
DemoCanvas demo_panel(DemoColour tint, int number) {
  DemoCanvas canvas = demo_canvas(256, 256, {0, 0, 0});
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const float dx = float(x) - 128, dy = float(y) - 90;
      const float r = std::sqrt(dx * dx + dy * dy);
      const float rings = 0.5f + 0.5f * std::cos(r / (6.0f + float(number)));
      demo_set_pixel(&canvas, x, y,
                     demo_mix(demo_scale(tint, 0.5f), {255, 230, 140}, rings * 0.6f));
    }
  demo_fill_rect(&canvas, 0, 168, 256, 236, {50, 50, 56});
  demo_fill_rect(&canvas, 5, 175, 251, 229, {0, 0, 0});
  return canvas;
}

// The cabinet rim and front apron: brushed chrome with a coloured stripe, 768 x 256.
DemoCanvas demo_rim(DemoColour tint) {
  DemoCanvas canvas = demo_canvas(768, 256, {0, 0, 0});
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 768; ++x) {
      DemoColour c = demo_scale({190, 192, 200}, 0.85f + 0.15f * demo_hash(x / 3, y, 23));
      if (std::abs(y - 128) < 12) c = tint;
      demo_set_pixel(&canvas, x, y, c);
    }
  return canvas;
}

}  // namespace

bool demo_write_element_textures(const TableModel& model, const std::string& table_folder) {
  const std::string gfx = table_folder + "/gfx/";
  const DemoColour tint = demo_table_tint(model);
  bool written = demo_write_png(gfx + "bumper", demo_bumper(tint, false));
  written = demo_write_png(gfx + "bumper2", demo_bumper(tint, true)) && written;
  written = demo_write_png(gfx + "bords_bumper", demo_bumper_rim(tint, false)) && written;
  written = demo_write_png(gfx + "bords_bumper2", demo_bumper_rim(tint, true)) && written;
  written = demo_write_png(gfx + "flipper", demo_flipper(tint)) && written;
  written = demo_write_png(gfx + "bords", demo_inner_walls(tint)) && written;
  written = demo_write_png(gfx + "affichage", demo_panel(tint, model.number)) && written;
  written = demo_write_png(gfx + "bordure", demo_rim(tint)) && written;
  return written;
}
