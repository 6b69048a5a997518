// The engine's one state record, EngineContext, held in the global lib3d_context, and its option
// registry: named integers through which render states, device creation, textures and the
// renderer hand settings to one another. An option is looked up by name each time it is read;
// an option that does not exist reads as LIB3D_OPTION_ABSENT. Game thread only.
#pragma once

#include <cstdint>

#include "engine/internal/lib3d_rbuf.h"
#include "engine/lib3d.h"
#include "geometry/geometry.h"
#include "platform/d3d9.h"

// Vertices and indices of the built-in shadow buffer that every projected shadow is drawn from.
constexpr int32_t LIB3D_SHADOW_BUFFER_SIZE = 20000;

void lib3d_set_default_options(EngineContext& context);
int32_t lib3d_option_checksum(const char* name);
OptionNode* lib3d_find_option(EngineContext& context, const char* name);
void lib3d_add_option(EngineContext& context, const char* name);
void lib3d_free_options();
