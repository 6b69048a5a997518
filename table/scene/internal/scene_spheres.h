// The ball sphere and the dome that closes the room, both rings of latitude between two poles:
// the ball seen from outside (16 x 15 segments), the dome from inside (20 x 19), shaded from
// black at its top to white at its bottom.
#pragma once

#include "geometry/geometry.h"

// Fills scene_ball_mesh with a sphere of radius r (poles at z -r and +r, the first ring next to
// the -r pole) and builds scene_ball_buffer from it.
void scene_build_ball_sphere(float r);
MeshObject& scene_build_dome(MeshObject& mesh, float radius);
