// The table's small moving or separate objects, each call drawing one thing: the plunger, the
// rubber walls while they flash, the gates, the prism, the flippers with their shadows, the soft
// shadow spot under each ball and the balls. Small objects are transformed and shaded on the CPU
// and drawn face by face; the flippers and the ball are render buffers. Every draw starts from
// the scene's render preset; callers rely on no state a draw leaves behind unless it says so.
#pragma once

#include "table/scene/table.h"

// The shade of a normal under a light from (1, 1, -1) / sqrt(3), not clamped.
float scene_shade(const Vector3& normal);
// Makes the buffer the engine's current one and draws it; a buffer without vertices draws
// nothing. Tests may watch every such draw through the hook, called just before it.
void scene_draw_buffer(RenderBuffer& buffer);
extern void (*scene_buffer_draw_hook)(const RenderBuffer& buffer);
// Ends a lock of a buffer's vertices taken with lib3d_rbuf_lock.
void scene_unlock_vertices(RenderBuffer& buffer);
// Every vertex's transformed position becomes its position times model x scene_view_matrix.
void scene_transform_mesh(MeshObject& mesh, const Matrix4x4& model);

// A gate turned by the angle about its hinge (vertex 0 to vertex 1), grey shaded from above.
void scene_draw_animated_object(MeshObject mesh, float angle);

// scene_draw_element drawn black, for the glow source.
void scene_draw_element_flat(RenderBuffer& buffer, const MeshObject& mesh, float angle);
