// PNG pictures. The input is the file, read from memory; with its first byte odd, every chunk's
// checksum is put right first, so the mutations reach the decoder instead of stopping at the
// checksum test; with it even, the bytes go as they are, wrong checksums and all (the refusal
// paths).
//
// A picture of 4 MB or more is decoded into a buffer kept between runs: a short stream declaring
// 5120 x 6144 pixels still gives the whole picture, and writing its 126 MB on fresh pages each run
// took over a second. The kept buffer is out of bounds for the sanitizer past each picture, so an
// overrun is caught as in a buffer of its own. Smaller pictures take the reader's own fresh
// buffer, as the game's do.
#include <cstdlib>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "imaging/imaging.h"

namespace {
constexpr uint64_t LARGE_PICTURE_BYTES = uint64_t{4} << 20;
ImgKeptPixels kept_picture = {};

bool is_large_picture(const std::vector<uint8_t>& file) {
  int32_t width = 0, height = 0;
  return img_png_declared_size(file.data(), file.size(), &width, &height) &&
         uint64_t{static_cast<uint32_t>(width)} * static_cast<uint32_t>(height) * 4 >=
             LARGE_PICTURE_BYTES;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input = {data, size};
  bool fix = fuzz_take_u8(&input) & 1;
  std::vector<uint8_t> file(input.data, input.data + input.size);
  if (fix) fuzz_fix_png_checksums(&file);
  ImageRecord record = {};
  if (is_large_picture(file)) {
    img_decode_png_bytes_kept(file.data(), file.size(), &record, &kept_picture);
  } else {
    img_decode_png_bytes(file.data(), file.size(), &record);
    std::free(record.pixels);
  }
  return 0;
}
