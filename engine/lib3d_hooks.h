// Test hooks of the engine: what tests and benchmarks of the libraries above it read or set of the
// engine's record besides its face. The game never calls these.
#pragma once

#include <cstdint>

#include "platform/d3d9.h"

// The device of the engine's context; null until it is made.
IDirect3DDevice9* lib3d_device();
// The back buffer's size for a device made later (a test without a window sets it), or the size
// the screens lay out on when no device is made.
void lib3d_set_screen_size(int32_t width, int32_t height);
// The slot bound to a texture stage (0 to 3), LIB3D_NO_SLOT when none.
int32_t lib3d_bound_slot(int32_t stage);
// The one-triangle buffer through which untextured immediate faces are drawn.
IDirect3DVertexBuffer9* lib3d_coloured_face_buffer();
