// The built-in shadow-volume drawing of buffers whose own effect could not be made. Until the
// engine's shadow-volume effects exist here, such a buffer draws nothing, as it would when
// making those effects failed.
#include "engine/lib3d_draw.h"

bool lib3d_draw_shadow_volume_fallback(EngineContext&, RenderBuffer&, int32_t) { return false; }
