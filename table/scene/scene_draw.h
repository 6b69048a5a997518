// The table's small moving or separate objects, each call drawing one thing: the plunger, the
// rubber walls while they flash, the gates, the prism, the flippers with their shadows, the soft
// shadow spot under each ball and the balls. Small objects are transformed and shaded on the CPU
// and drawn face by face; the flippers and the ball are render buffers. Every draw starts from
// the scene's render preset; callers rely on no state a draw leaves behind unless it says so.
#pragma once

#include <cstdint>

#include "engine/lib3d.h"
#include "geometry/geometry.h"

// Set by the frame drivers: the flipper length and width as a scale before each set of flippers,
// the loaded table's flipper picture (table number + 63), and the ball's height for the scene.
extern Matrix4x4 scene_flipper_matrix;
extern int32_t scene_flipper_texture_slot;
extern float scene_ball_height;

// Blending off, texture times diffuse colour, depth test and writes on, counter-clockwise culling.
void scene_set_render_preset();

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

// At its position, textured with the plunger's slot, each vertex shaded by its own normal.
void scene_draw_shaded_mesh(MeshObject mesh);
// At its position turned about z by the angle, untextured: each face in its own colour shaded by
// its turned normal.
void scene_draw_turned_mesh(MeshObject mesh, float angle);
// The same with three Euler angles.
void scene_draw_oriented_mesh(MeshObject mesh, float angle_x, float angle_y, float angle_z);
// A gate turned by the angle about its hinge (vertex 0 to vertex 1), grey shaded from above.
void scene_draw_animated_object(MeshObject mesh, float angle);

// A flipper's buffer at the mesh's position turned about z by the angle, lit, with the table's
// flipper picture; the flat form draws it black for the glow source.
void scene_draw_element(RenderBuffer& buffer, const MeshObject& mesh, float angle);
void scene_draw_element_flat(RenderBuffer& buffer, const MeshObject& mesh, float angle);
// One flipper's shadow polygon at the holder, stretched away from the table's light; side is 1
// for left-hand flippers and -1 for right-hand ones.
void scene_draw_flipper_shadow(MeshObject holder, float angle, float side);
// The soft shadow spot mesh at its position.
void scene_draw_blob_shadow(MeshObject mesh);
// The ball sphere at scene_ball_mesh's position with reflection texture `ball` (0 to 4, larger
// indices use the last), always showing the camera the same side.
void scene_draw_ball(int ball);
