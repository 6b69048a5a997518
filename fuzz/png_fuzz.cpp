// PNG pictures. The input is the file, read from memory; with its first byte odd, every chunk's
// checksum is put right first, so the mutations reach the decoder instead of stopping at the
// checksum test; with it even, the bytes go as they are, wrong checksums and all (the refusal
// paths).
#include <cstdlib>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "imaging/imaging.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input = {data, size};
  bool fix = fuzz_take_u8(&input) & 1;
  std::vector<uint8_t> file(input.data, input.data + input.size);
  if (fix) fuzz_fix_png_checksums(&file);
  ImageRecord record = {};
  img_decode_png_bytes(file.data(), file.size(), &record);
  std::free(record.pixels);
  return 0;
}
