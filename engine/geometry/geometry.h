// The public face of the geometry library: vectors and matrices, the growable lists the other
// libraries build on, meshes with their shapes, transforms, normals, merging and clipping, the
// polygon triangulator, the outline BSP tree and the shadow volumes of projected shadows. Nothing
// here draws; it links only the platform layer's numeric helpers.
#pragma once

#include "engine/geometry/bsp.h"
#include "engine/geometry/bsp_shadow.h"
#include "engine/geometry/list.h"
#include "engine/geometry/matrix.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/mesh_clip.h"
#include "engine/geometry/mesh_merge.h"
#include "engine/geometry/mesh_normals.h"
#include "engine/geometry/mesh_shape.h"
#include "engine/geometry/mesh_transform.h"
#include "engine/geometry/tri.h"
#include "engine/geometry/vector.h"
