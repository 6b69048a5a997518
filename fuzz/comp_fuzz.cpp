// Composition scripts (UTF-16 text), read into their records; fonts and bitmaps they name are
// looked for in the harness's folder, where there are none.
#include "fuzz/fuzz_input.h"
#include "imaging/imaging.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = fuzz_write_file("compo.txt", data, size);
  comp_free_script(comp_read_script(path.c_str()));
  return 0;
}
