// Language files: the 132 quoted texts, read into their slots and freed.
#include "fuzz/fuzz_input.h"
#include "game/game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = fuzz_write_file("language0.txt", data, size);
  cfg_read_language_file(path.c_str());
  for (int n = 0; n < CFG_TEXT_SLOTS + 4; ++n) cfg_language_text(n);
  cfg_free_texts();
  return 0;
}
