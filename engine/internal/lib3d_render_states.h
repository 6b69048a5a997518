// Render states: one call, lib3d_set_state, maps the engine's category and value codes onto
// device render, texture-stage and sampler states and materials, records settings in the option
// registry, and selects the render target (the back buffer or one of the render textures).
#pragma once

#include <cstdint>

#include "engine/lib3d.h"

// The renderer's technique choice; nothing to choose in this system.
void lib3d_select_techniques(EngineContext& context);
