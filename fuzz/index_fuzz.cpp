// A table's catalogue entry, index.txt.
#include <cstdlib>

#include "fuzz/fuzz_input.h"
#include "table/data/table_data.h"

// Each run parses the input from a written file into a zeroed record, then frees the title, still
// null if never set.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = fuzz_write_file("index.txt", data, size);
  TableRecord record = {};
  int path_flags[16] = {};
  const char* error = nullptr;
  table_read_index(path.c_str(), &record, path_flags, &error);
  std::free(record.title);
  return 0;
}
