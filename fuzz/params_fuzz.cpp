// The installation's data texts read from the working folder: data/txt/params.txt (params_fuzz)
// and, built with FUZZ_PRESENT_LIST set to 1, data/txt/present.txt (present_fuzz).
#include "fuzz/fuzz_input.h"
#include "game/game.h"

#ifndef FUZZ_PRESENT_LIST
#define FUZZ_PRESENT_LIST 0
#endif

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_enter_folder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (FUZZ_PRESENT_LIST) {
    fuzz_write_file("data/txt/present.txt", data, size);
    cfg_read_present_list();
  } else {
    fuzz_write_file("data/txt/params.txt", data, size);
    cfg_read_params();
  }
  return 0;
}
