// Projected shadows: the caster's triangles that face away from light 1 are clipped by the
// volume each receiver triangle cuts out of the light's rays, projected onto that triangle's
// plane with its texture coordinates, coloured with the ambient colour and drawn from the
// context's shadow buffer, one primitive group per receiver texture. The receiver's texture thus
// shows again under the caster, lit only by the ambient light.
#pragma once

#include <cstdint>

struct EngineContext;
struct MeshObject;

// Work arrays of one call: caster vertices with the vertices made by splitting, and caster
// triangles with the pieces made by splitting.
constexpr int32_t LIB3D_SHADOW_WORK_VERTICES = 20000;
constexpr int32_t LIB3D_SHADOW_WORK_TRIANGLES = 20000;

// Fills the shadow buffer and draws it unless option "E" is 0. Changes the transformed positions
// and normals of both meshes and the group field of the caster's faces; sets the world transform
// to the identity and switches blending and lighting off. A mesh naming a vertex outside its
// array is refused with a diagnostic; what does not fit the work arrays or the shadow buffer is
// left out with one diagnostic per call.
void lib3d_draw_projected_shadow(MeshObject& caster, MeshObject& receiver, EngineContext& context);
