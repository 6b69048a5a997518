// The player's settings, settings3d.txt in the save folder, read over the built-in values.
#include <cstdio>

#include "fuzz/fuzz_input.h"
#include "game/game.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::snprintf(cfg_save_path, sizeof cfg_save_path, "%s/", fuzz_folder().c_str());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_write_file("settings3d.txt", data, size);
  cfg_set_builtin_settings();
  cfg_read_settings();
  char text[4096];
  cfg_format_settings(text, sizeof text);
  return 0;
}
