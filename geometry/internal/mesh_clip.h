// The plane cut behind the face's rectangle clip: keeps the side where a*x + b*y + c*z + d <= 0.
#pragma once

#include "geometry/geometry.h"

// Constructs `out` and fills it with the kept part of `source`, whose record is taken by value
// (its arrays are only read). Returns `out`.
MeshObject& mesh_clip_plane(MeshObject& out, MeshObject source, float a, float b, float c, float d);
