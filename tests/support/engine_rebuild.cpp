#include "tests/support/engine_rebuild.h"

EngineContext& test_engine_rebuild(D3D9BackendKind backend) {
  // The device and what it holds go first: releasing the context frees only its texture managers.
  lib3d_shutdown(lib3d_context);
  d3d9_hooks_reset();
  d3d9_hook_select_backend(backend);
  lib3d_release_context(lib3d_context);
  lib3d_construct_context();
  lib3d_default_context = nullptr;
  lib3d_default_device = nullptr;
  return lib3d_context;
}

EngineContext& test_engine_rebuild(D3D9BackendKind backend, int32_t width, int32_t height) {
  EngineContext& c = test_engine_rebuild(backend);
  c.width = width;
  c.height = height;
  return c;
}
