// The engine's test hooks: a few fields of the context, for tests and benchmarks of the
// libraries above it.
#include "engine/lib3d_hooks.h"

#include <iterator>

#include "engine/internal/lib3d_context.h"

IDirect3DDevice9* lib3d_device() { return lib3d_context.device; }

void lib3d_set_screen_size(int32_t width, int32_t height) {
  lib3d_context.width = width;
  lib3d_context.height = height;
}

int32_t lib3d_bound_slot(int32_t stage) {
  const int32_t stages = static_cast<int32_t>(std::size(lib3d_context.bound_slot));
  return stage >= 0 && stage < stages ? lib3d_context.bound_slot[stage] : LIB3D_NO_SLOT;
}

IDirect3DVertexBuffer9* lib3d_coloured_face_buffer() { return lib3d_context.face_buffer_coloured; }
