// The public face of the geometry library: vectors and matrices, the growable lists the other
// libraries build on, meshes with their shapes, transforms, normals, merging and clipping, the
// polygon triangulator, the outline BSP tree and the shadow volumes of projected shadows. Nothing
// here draws; it links only the platform layer's numeric helpers.
#pragma once

#include "geometry/bsp.h"
#include "geometry/bsp_shadow.h"
#include "geometry/list.h"
#include "geometry/matrix.h"
#include "geometry/mesh.h"
#include "geometry/mesh_clip.h"
#include "geometry/mesh_merge.h"
#include "geometry/mesh_normals.h"
#include "geometry/mesh_shape.h"
#include "geometry/mesh_transform.h"
#include "geometry/tri.h"
#include "geometry/vector.h"

// Puts the library's globals (the current mesh, the world's up direction) back to their start
// values.
void geometry_reset_state();
