// The table layout, table.dat: read whole, then built into the table's mesh and masks.
#include <cstdlib>

#include "fuzz/fuzz_input.h"
#include "table/table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = fuzz_write_file("table.dat", data, size);
  table_read_layout(path.c_str());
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
