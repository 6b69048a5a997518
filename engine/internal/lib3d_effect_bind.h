// A render buffer's own effect and what the game hands it before a draw: the compile of an
// effect description onto the buffer, the current view-projection matrix, and textures by slot.
// A texture given to the effect is also bound to stage 0 and held by the buffer (one reference
// each, at most LIB3D_RBUF_HELD_TEXTURES) until the buffer's next draw lets go of them. Every
// call does nothing for a buffer without an effect, as after a failed compile.
#pragma once

#include <cstdint>

#include "engine/lib3d.h"

// Lets go of the held textures; the count becomes 0.
void lib3d_rbuf_release_held_textures(RenderBuffer& buffer);

// Hands the effect compiler the effect runtime's creation call (done when the context is made).
void lib3d_fill_effect_imports();
