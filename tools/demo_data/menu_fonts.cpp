// data/fonts/font0.png, font1.png, fontescore.png, fonteshelp.png and data/logo/zav.fnt: the menu
// fonts' strips as RGBA PNG files (the separator must keep its alpha), deflated by the project's
// codec, and DejaVu Sans itself as the outline font.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/demo_data/data_files.h"
#include "tools/demo_data/shared_writers.h"
#include "tools/writers/menu_font_writer.h"
#include "tools/writers/png_writer.h"

bool demo_write_menu_fonts(const std::string& root) {
  bool written = true;
  for (const DemoMenuFont& font : demo_menu_fonts()) {
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
    written = demo_draw_menu_font(font, &pixels, &width, &height) &&
              demo_write_bytes(root + "/data/fonts/" + font.file,
                               png_file_bytes(pixels.data(), width, height, 4, PNG_FIXED_CODES)) &&
              written;
  }
  return written;
}

bool demo_write_outline_font(const std::string& root) {
  FILE* source = std::fopen(DEMO_OUTLINE_FONT_PATH, "rb");
  if (!source) {
    std::fprintf(stderr, "%s: cannot be read (fonts-dejavu-core)\n", DEMO_OUTLINE_FONT_PATH);
    return false;
  }
  std::vector<uint8_t> bytes;
  uint8_t buffer[65536];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, source)) > 0;) {
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  std::fclose(source);
  return demo_write_bytes(root + "/data/logo/zav.fnt", bytes);
}
