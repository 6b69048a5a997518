// The panel font of the dot-matrix display, fontepanneau.raw, then a text drawn with it.
#include "fuzz/fuzz_input.h"
#include "sim/sim.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = fuzz_write_file("fontepanneau.raw", data, size);
  dmd_load_font_file(path.c_str());
  dmd_draw_text("SCORE 0123456789 ABCXYZ", 0, 0);
  return 0;
}
