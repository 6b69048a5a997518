// The room's .3d mesh files, from memory.
#include "fuzz/fuzz_input.h"
#include "table/table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MeshObject* mesh = scene_read_3d_bytes(data, size, 1.0f, "fuzz.3d");
  if (mesh) {
    mesh_destroy(*mesh);
    delete mesh;
  }
  return 0;
}
