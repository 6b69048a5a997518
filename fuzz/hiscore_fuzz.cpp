// The high-score file: its image decoded from memory (the input, cut or padded with zeros to the
// file's size), and the file read whole, wrong sizes included.
#include <cstring>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "game/game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> image(HISCORE_FILE_BYTES, 0);
  std::memcpy(image.data(), data, size < image.size() ? size : image.size());
  hiscore_decode_store(image.data(), image.size());
  hiscore_decode_store(data, size);
  std::string path = fuzz_write_file("highscores.dat", data, size);
  hiscore_load_file(path.c_str());
  return 0;
}
