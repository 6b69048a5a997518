// Cutting meshes: by a plane, keeping the side where a*x + b*y + c*z + d <= 0, and to an
// axis-aligned rectangle of the x-y plane by four such cuts (the table's texture tiles).
// Split faces get new vertices of their own, so neighbours along a cut do not share them;
// face normals are not computed.
#pragma once

#include "geometry/mesh.h"

// Constructs `out` and fills it with the kept part of `source`, whose record is taken by value
// (its arrays are only read). Returns `out`.
MeshObject& mesh_clip_plane(MeshObject& out, MeshObject source, float a, float b, float c, float d);
// Keeps x0 <= x <= x1 and y0 <= y <= y1, gives every face the texture id and subtracts
// (du, dv) from its corner coordinates. `out` is overwritten, not freed.
MeshObject& mesh_clip_rect(MeshObject& out, const MeshObject& source, float x0, float y0, float x1,
                           float y1, int16_t texture, float du, float dv);
