// Immediate face drawing: one mesh face drawn at once as one triangle, without a render buffer,
// for meshes whose colours or places change every frame. The face's three corners (in corner
// order, as mesh_link_faces set them) are written into one of the context's two one-triangle
// vertex buffers and drawn with whatever texture, blend and transforms the caller has set.
// Forms that draw from the transformed positions negate y, which the engine's view expects;
// the world forms take positions as stored. Colours are packed as in render buffers.
#pragma once

struct MeshFace;

// Transformed positions, the face's colour with alpha 255, the face's corner texture coordinates.
void lib3d_draw_face_flat(const MeshFace& face);
// Stored positions, the face's colour and alpha, the vertices' first texture coordinates.
void lib3d_draw_face_world(const MeshFace& face);
// Transformed positions, the vertices' colours with alpha 255 and first texture coordinates.
void lib3d_draw_face_textured(const MeshFace& face);
// Transformed positions and the vertices' colours with alpha 255, untextured.
void lib3d_draw_face_coloured(const MeshFace& face);
// Stored positions and the vertices' colours and alphas, untextured.
void lib3d_draw_face_world_coloured(const MeshFace& face);
