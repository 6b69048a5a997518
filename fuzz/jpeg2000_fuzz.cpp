// JPEG 2000 pictures, as a .jp2 or .j2k file read from memory. Pictures are decoded into a pixel
// buffer kept between runs: a fresh picture of a few hundred KB a run costs the address
// sanitizer's page faults.
#include "fuzz/fuzz_input.h"
#include "imaging/imaging.h"

namespace {
ImgKeptPixels kept_picture = {};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ImageRecord record = {};
  img_decode_jpeg2000_bytes_kept(data, size, &record, &kept_picture);
  return 0;
}
