// The material renderer: lib3d_draw_render_buffer draws the context's current render buffer with
// the transforms, blend, depth and stencil states the caller has set. A grouped buffer is drawn
// group by group, opaque groups first, then alpha-blended, then additive ones, each with its own
// texture (and, for lit buffers, the texture's material); a buffer with an effect of its own is
// drawn through every pass of that effect; a shadow-volume buffer without one goes to the
// engine's built-in shadow-volume drawing; any other buffer is one indexed draw with the texture
// bound to stage 0. A buffer marked for an own effect whose compile failed has no effect and is
// drawn as if it had never been marked.
#pragma once

#include <cstdint>

#include "engine/lib3d.h"

// The built-in shadow-volume drawing of a buffer without its own effect; the stream, vertex
// format and stage-0 states are set. `stencil_option` is option "g" as the renderer read it.
// False when it ended before drawing, in which case the renderer leaves the stages as they are.
bool lib3d_draw_shadow_volume_fallback(EngineContext& context, RenderBuffer& buffer,
                                       int32_t stencil_option);
