// The flipper bodies and the flipper shadow polygon, both from one profile of ten points round
// the flipper outline (pivot at the origin, blade along +x, 8.5 long and 5 wide at the pivot).
// A body is seven rings of the profile: the blade, the widened rubber band and the top cap.
#pragma once

#include "geometry/geometry.h"

constexpr int SCENE_FLIPPER_PROFILE_POINTS = 10;
constexpr int SCENE_FLIPPER_GROUP = 2;

extern const float scene_flipper_profile[SCENE_FLIPPER_PROFILE_POINTS][2];

// The shadow polygon's alpha as the builder found it (table loading sets it per table), and the
// heap mesh the builder owns until the shutdown destroys and deletes it.
extern float scene_flipper_shadow_alpha;
extern MeshObject* scene_flipper_shadow_mesh;

MeshObject& scene_build_left_flipper(MeshObject& mesh, float a, float b);
// The exact mirror of the left body: x negated, every face wound the other way.
MeshObject& scene_build_right_flipper(MeshObject& mesh, float a, float b);
// Fills scene_flipper_shadow_mesh (made on first use): the profile, x negated and scaled, in the
// vertices' transformed positions, black with the current shadow alpha.
void scene_build_flipper_shadow(float a, float b);
// Destroys and deletes the shadow polygon.
void scene_free_flipper_shadow();
