// Font glyph strips: a menu font's PNG strip (checksums put right, read from memory) cut against
// its character list, or, with the first byte odd, a rendered RGBA strip of a width the input
// chooses. PNG strips are decoded into a buffer kept between runs: a fresh picture of several
// hundred KB a run cost the address sanitizer's page faults more than the cutting.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fonts/fonts.h"
#include "fuzz/fuzz_input.h"
#include "imaging/imaging.h"

namespace {
ImgKeptPixels kept_strip = {};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input = {data, size};
  uint8_t form = fuzz_take_u8(&input);
  BitmapFont font = {};
  if (form & 1) {
    int32_t width = fuzz_take_u16(&input) % 2048;
    int32_t height = fuzz_take_u8(&input) % 48;
    size_t bytes = static_cast<size_t>(width) * height * 4;
    uint8_t* strip = bytes ? static_cast<uint8_t*>(std::malloc(bytes)) : nullptr;
    fuzz_fill_repeating(strip, bytes, input.data, input.size);
    font_build_from_strip(&font, strip, width, height);
  } else {
    std::vector<uint8_t> file(input.data, input.data + input.size);
    fuzz_fix_png_checksums(&file);
    font_load_png_strip_bytes_kept(32, &font, "font.png", file.data(), file.size(),
                                   "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,!?", &kept_strip);
  }
  font_free_pages(&font);
  return 0;
}
