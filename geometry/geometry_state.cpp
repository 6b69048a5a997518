// Every mutable global of the geometry library, with its start value, and geometry_reset_state,
// which puts each back to it.
#include "geometry/geometry.h"
#include "platform/library_state.h"

// ---- The mesh the transforms work on (mesh_transform.h) -----------------------------------------
VELLORAN_STATE(geometry) MeshObject* mesh_current = nullptr;

// ---- The up direction of the look-at matrices (vector.h) ----------------------------------------
VELLORAN_STATE(geometry) Vector3 vec_world_up = {0.0f, -1.0f, 0.0f};

VELLORAN_STATE_START(geometry);

void geometry_reset_state() { geometry_state_start.restore_all(); }
