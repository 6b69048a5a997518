// data/fonts/fontepanneau.raw: the score display's panel font, our own dot letters on the
// 680 x 16 strip the display reads.
#include "tools/demo_data/data_files.h"
#include "tools/demo_data/shared_writers.h"
#include "tools/writers/panel_font_writer.h"

bool demo_write_panel_font(const std::string& root) {
  return demo_write_bytes(root + "/data/fonts/fontepanneau.raw", panel_font_drawn());
}
