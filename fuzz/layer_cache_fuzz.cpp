// The raw layer cache: a playfield layer of a catalogue row read from its cache file, which must
// hold exactly 576 x 1050 RGBA. The first byte chooses the layer and the file's size: the input as
// it is (nearly always the wrong size, so the rebuild from a picture that is not there), or the
// input repeated to the exact size, or a file one byte short of it or one byte past it, so that
// the read of a whole layer and the refusal from the size are reached too. A layer read whole
// must be the file's bytes. The first two are given to the reader in memory: writing 2.4 MB
// through the kernel and reading it back was most of a run's time. The two holes go through the
// file, so that the refusal of a file from its size is fuzzed too.
#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "table/scene/table.h"

namespace {

const char* const layers[] = {"eteint", "allume", "rampe"};

// The input's bytes repeated over `size` bytes. One buffer for every run: a new 2.4 MB each run
// made the runs wait on page faults.
const std::vector<uint8_t>& repeated(const FuzzInput& input, size_t size) {
  static std::vector<uint8_t> file;
  file.resize(size);
  fuzz_fill_repeating(file.data(), size, input.data, input.size);
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_enter_folder();  // the rebuild looks for the layer's picture under data/tables/
  std::filesystem::create_directories("cache/table");
  // The table's picture folder is there, as in an installed game, but the picture is not: each
  // name the rebuild tries is then found missing in its own folder, not after a search for
  // every folder above it.
  std::filesystem::create_directories("data/tables/table/gfx");
  std::strcpy(table_cache_path, "cache/");
  table_names[0] = strdup("table");
  table_count = 1;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input = {data, size};
  const uint8_t control = fuzz_take_u8(&input);
  const char* layer = layers[(control >> 2) % 3];
  const uint8_t* bytes = input.data;
  size_t length = input.size;
  const uint8_t* pixels = nullptr;
  if ((control & 3) >= 2) {
    // One byte short or past: the reader refuses it from its size before reading a byte, so
    // the file is a hole of that size rather than 2.4 MB copied for every run.
    length = (control & 3) == 2 ? LAMP_LAYER_BYTES - 1 : LAMP_LAYER_BYTES + 1;
    const std::string name = std::string("cache/table/") + layer + ".raw";
    const std::string path = fuzz_write_file(name.c_str(), nullptr, 0);
    if (truncate(path.c_str(), static_cast<off_t>(length)) != 0) std::abort();
    pixels = lamp_read_layer(layer, 0);
  } else {
    if ((control & 3) == 1) {
      const std::vector<uint8_t>& file = repeated(input, LAMP_LAYER_BYTES);
      bytes = file.data();
      length = file.size();
    }
    pixels = lamp_read_layer_bytes(layer, 0, bytes, length);
  }
  if (!pixels) std::abort();
  if (length == size_t(LAMP_LAYER_BYTES) && std::memcmp(pixels, bytes, length) != 0) std::abort();
  return 0;
}
