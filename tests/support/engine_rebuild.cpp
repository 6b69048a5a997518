// Rebuilds the engine for a test as a fresh program finds it: the device of an earlier test shut
// down first, then the state reset and the context constructed on the chosen backend.
#include "tests/support/engine_rebuild.h"

#include "engine/lib3d_hooks.h"

EngineContext& test_engine_rebuild(D3D9BackendKind backend) {
  // The device and what it holds go first: the reset frees memory, never a device.
  lib3d_shutdown(lib3d_context);
  d3d9_hooks_reset();
  d3d9_hook_select_backend(backend);
  lib3d_reset_state();
  lib3d_construct_context();
  return lib3d_context;
}

EngineContext& test_engine_rebuild(D3D9BackendKind backend, int32_t width, int32_t height) {
  EngineContext& c = test_engine_rebuild(backend);
  lib3d_set_screen_size(width, height);
  return c;
}
