// Projected shadows: the caster's triangles that face away from light 1 are clipped by the
// volume each receiver triangle cuts out of the light's rays, projected onto that triangle's
// plane with its texture coordinates, coloured with the ambient colour and drawn from the
// context's shadow buffer, one primitive group per receiver texture. The receiver's texture thus
// shows again under the caster, lit only by the ambient light.
#pragma once

#include <cstdint>

#include "engine/lib3d.h"

// Work arrays of one call: caster vertices with the vertices made by splitting, and caster
// triangles with the pieces made by splitting.
constexpr int32_t LIB3D_SHADOW_WORK_VERTICES = 20000;
constexpr int32_t LIB3D_SHADOW_WORK_TRIANGLES = 20000;
