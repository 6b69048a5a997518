// JPEG 2000 pictures, as a .jp2 file.
#include <cstdlib>

#include "fuzz/fuzz_input.h"
#include "imaging/imaging.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = fuzz_write_file("picture.jp2", data, size);
  ImageRecord record = {};
  img_read_jpeg2000(path.c_str(), &record);
  std::free(record.pixels);
  return 0;
}
