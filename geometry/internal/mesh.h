// The mesh call that only the geometry library uses.
#pragma once

#include "geometry/geometry.h"

void mesh_reset_attributes(MeshObject& mesh);
