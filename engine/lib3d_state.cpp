// Every mutable global of the engine, with its start value, and lib3d_reset_state, which puts
// each back to it. The context starts unbuilt: its options and texture managers live on the heap,
// so the engine's start-up call builds it, and the reset frees them and leaves it unbuilt again.
#include <string>

#include "engine/internal/lib3d_buffer_registry.h"
#include "engine/internal/lib3d_context.h"
#include "engine/internal/lib3d_device.h"
#include "engine/internal/lib3d_imports.h"
#include "engine/internal/lib3d_rbuf.h"
#include "engine/internal/lib3d_shadow_effects.h"
#include "engine/lib3d.h"
#include "platform/diagnostics.h"
#include "platform/library_state.h"

namespace {
const Lib3dImports lib3d_default_imports = {nullptr, plat_print};
}  // namespace

// ---- The context (lib3d.h) ----------------------------------------------------------------------
VELLORAN_STATE(lib3d) EngineContext lib3d_context;

// ---- The device and the frame cycle (lib3d.h, lib3d_device.h) -----------------------------------
VELLORAN_STATE(lib3d) uint8_t lib3d_cap_multitexture = 0;
VELLORAN_STATE(lib3d) uint8_t lib3d_cap_dot3 = 0;
VELLORAN_STATE(lib3d) uint8_t lib3d_cap_ps14 = 0;
VELLORAN_STATE(lib3d) uint8_t lib3d_cap_ps20 = 0;
VELLORAN_STATE(lib3d) uint8_t lib3d_hw_vertex_processing = 0;
VELLORAN_STATE(lib3d) IDirect3DDevice9* lib3d_default_device = nullptr;
VELLORAN_STATE(lib3d) EngineContext* lib3d_default_context = nullptr;
VELLORAN_STATE(lib3d) int64_t lib3d_perf_frequency = 0;
VELLORAN_STATE(lib3d) int64_t lib3d_frame_counter = 0;

// ---- Every created render buffer (lib3d_buffer_registry.h) --------------------------------------
VELLORAN_STATE(lib3d) ListHeader<RegistryNode> lib3d_buffer_registry;

// ---- The logo intro's edge quads (lib3d.h) ------------------------------------------------------
VELLORAN_STATE(lib3d) MeshObject* intro_logo_mesh = nullptr;
VELLORAN_STATE(lib3d) RenderBuffer intro_edge_buffer;

// ---- The shadow-volume effect texts (lib3d_shadow_effects.h) ------------------------------------
VELLORAN_STATE(lib3d) std::string* lib3d_shadow_effect_texts[LIB3D_SHADOW_EFFECTS + 1] = {};

// ---- What the engine needs from above (lib3d.h) -------------------------------------------------
VELLORAN_STATE(lib3d) Lib3dImports lib3d_imports = lib3d_default_imports;

VELLORAN_STATE_START(lib3d);

void lib3d_reset_imports() { lib3d_state_start.restore(lib3d_imports); }

void lib3d_reset_state() {
  lib3d_release_context(lib3d_context);
  lib3d_rbuf_destroy(intro_edge_buffer);
  list_free_nodes(lib3d_buffer_registry);
  for (std::string* text : lib3d_shadow_effect_texts) delete text;
  lib3d_state_start.restore_all();
}
