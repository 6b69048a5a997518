// script/index.txt: the catalogue entry, one labelled group a line.
#include <cstdio>
#include <string>

#include "tools/demo_data/data_files.h"
#include "tools/demo_data/table_writers.h"

namespace {

// Six significant digits with trailing zeros dropped: 0.5 gives 0.5 and 1234567 gives 1.23457e+06.
// The longest such text is well under the 32 characters of the buffer.
std::string demo_number(float value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.6g", value);
  return text;
}

// The space goes before each value but the first, so a group neither starts nor ends with one; a
// count of 0 gives an empty text.
std::string demo_numbers(const float* values, int count) {
  std::string text;
  for (int i = 0; i < count; i++) text += (i ? " " : "") + demo_number(values[i]);
  return text;
}

// Sixteen numbers whatever the model holds: places past its last path are filled with 0, and a
// path after the sixteenth is left out. Three paths give their three flags and thirteen zeros.
std::string demo_path_flags(const TableModel& model) {
  std::string text;
  for (int path = 0; path < 16; path++) {
    int flags = path < static_cast<int>(model.paths.size()) ? model.paths[path].flags : 0;
    text += (path ? " " : "") + std::to_string(flags);
  }
  return text;
}

}  // namespace

bool demo_write_index_txt(const TableModel& model, const std::string& table_folder) {
  const ModelCatalogue& c = model.catalogue;
  std::string text;
  text += "TITLE \"" + model.title + "\"\n";
  text += "NUMBER " + std::to_string(model.number) + "\n";
  text += "FLIPPER_C_LENGTH " + demo_number(c.flipper_c_length) + "\n";
  text += "FLIPPER_C_WIDTH " + demo_number(c.flipper_c_width) + "\n";
  text += "FLIPPER_LENGTH " + demo_number(c.flipper_length) + "\n";
  text += "FLIPPER_WIDTH " + demo_number(c.flipper_width) + "\n";
  text += "FLIPPER_POWER " + demo_number(c.flipper_power) + "\n";
  // The std::string comes first because + between a literal and a plain field would not join text.
  text += std::string("FLIPPER3 ") + c.flipper3_side + "\n";
  text += std::string("FLIPPER4 ") + c.flipper4_side + "\n";
  text += "COLOUR " + demo_numbers(c.table_colour, 3) + "\n";
  text += "ANGLES_C " + demo_numbers(c.flipper_c_angles, 2) + "\n";
  text += "ANGLES_A " + demo_numbers(c.flipper_a_angles, 2) + "\n";
  text += "ANGLES_B " + demo_numbers(c.flipper_b_angles, 2) + "\n";
  text += "PATHS " + demo_path_flags(model) + "\n";
  text += "RAMP_LAYER " + std::to_string(c.ramp_layer) + "\n";
  text += "BUMPERS " + std::to_string(c.bumper_mode) + "\n";
  text += "RUBBER_WALLS " + std::to_string(c.rubber_wall_count) + "\n";
  text += "TARGET_OBJECTS " + std::to_string(c.target_object_count) + "\n";
  text += "PUSHED_BODY " + std::to_string(c.pushed_body_path) + "\n";
  float light[3] = {c.light_x, c.light_y, c.flipper_shadow_alpha};
  text += "LIGHT " + demo_numbers(light, 3) + "\n";
  text += "HEIGHT " + demo_number(c.height_scale) + "\n";
  text += "TRANSLUCENT " + std::to_string(c.translucent_ramps);
  // The tint follows only a count above 0, so the line holds one number or four, as in TRANSLUCENT
  // 0 or TRANSLUCENT 2 1 0.5 0.25.
  if (c.translucent_ramps > 0) text += " " + demo_numbers(c.ramp_tint, 3);
  text += "\n";
  return demo_write_text(table_folder + "/script/index.txt", text);
}
