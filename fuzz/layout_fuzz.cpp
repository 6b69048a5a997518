// The table layout, table.dat, built into the table's mesh and masks (the build reads the file).
// The input is the file with its zero runs packed (fuzz_expand_zero_runs): a layout is about
// 100 KB, nearly all of it the unused point slots of its shapes.
#include <cstdlib>

#include "fuzz/fuzz_input.h"
#include "table/table.h"

namespace {
constexpr size_t LARGEST_LAYOUT = 104004;  // a version-2 file; the reader reads no further
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> file = fuzz_expand_zero_runs(data, size, LARGEST_LAYOUT + 16);
  std::string path = fuzz_write_file("table.dat", file.data(), file.size());
  MeshObject mesh;
  mesh_construct(mesh);
  uint8_t* height_mask = nullptr;
  uint8_t* wall_mask = nullptr;
  table_build_geometry(path.c_str(), mesh, &height_mask, &wall_mask);
  mesh_destroy(mesh);
  std::free(height_mask);
  std::free(wall_mask);
  return 0;
}
