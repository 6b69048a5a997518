// The room's .3d mesh files, from memory.
#include "fuzz/fuzz_input.h"
#include "table/data/table_data.h"

// A run frees a few megabytes of mesh arrays at most. With the sanitizer's default 256 MB
// quarantine every run's arrays were fresh pages to fault in and zero, the largest single cost of
// a run; a use after free within a run is still caught with a 16 MB quarantine.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MeshObject* mesh = scene_read_3d_bytes(data, size, 1.0f, "fuzz.3d");
  if (mesh) {
    mesh_destroy(*mesh);
    delete mesh;
  }
  return 0;
}
