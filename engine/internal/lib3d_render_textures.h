// The render textures of the engine context: up to ten square textures with a level-0 surface,
// a depth surface and a viewport each, made while render textures are wanted.
#pragma once

#include "engine/lib3d.h"

// Chooses the formats and makes every render texture; any failure turns render textures off
// and releases what was made.
void lib3d_make_render_textures(EngineContext& context);
// Makes them again with the formats chosen before (after a lost device), each one cleared.
void lib3d_remake_render_textures(EngineContext& context);
void lib3d_release_render_textures(EngineContext& context);
