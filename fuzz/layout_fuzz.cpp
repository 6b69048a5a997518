// The table layout, table.dat, read from memory and built into the table's mesh and masks.
// The input is the file with its zero runs packed (fuzz_expand_zero_runs): a layout is about
// 100 KB, nearly all of it the unused point slots of its shapes.
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_input.h"
#include "table/data/table_data.h"

namespace {
constexpr size_t LARGEST_LAYOUT = 104004;  // a version-2 file; the reader reads no further

// table_build_geometry is table_read_layout, two new zeroed masks and table_build_layout_geometry.
// Here the masks are made once and after each run only the rows the build wrote are cleared:
// under the address sanitizer two fresh 600 KB blocks a run (their mappings, shadow and page
// faults) cost more than the build itself, and most layouts fill only part of the playfield.
uint8_t* const height_mask = static_cast<uint8_t*>(std::calloc(TABLE_MASK_BYTES, 1));
uint8_t* const wall_mask = static_cast<uint8_t*>(std::calloc(TABLE_MASK_BYTES, 1));
std::vector<uint8_t> file;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_expand_zero_runs(data, size, LARGEST_LAYOUT + 16, &file);
  if (!table_read_layout_bytes(file.data(), file.size(), "table.dat")) return 0;
  MeshObject mesh;
  mesh_construct(mesh);
  table_build_layout_geometry("table.dat", mesh, height_mask, wall_mask);
  mesh_destroy(mesh);
  int first, last;
  table_mask_rows_written(&first, &last);
  if (first <= last) {
    const size_t from = static_cast<size_t>(first) * TABLE_PLAYFIELD_WIDTH;
    const size_t bytes = static_cast<size_t>(last - first + 1) * TABLE_PLAYFIELD_WIDTH;
    std::memset(height_mask + from, 0, bytes);
    std::memset(wall_mask + from, 0, bytes);
  }
  return 0;
}
