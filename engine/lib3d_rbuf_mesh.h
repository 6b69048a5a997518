// Render buffers built from linked meshes (mesh_link_faces first): a new grouped buffer whose
// faces are sorted into primitive groups by texture, blend class and mesh group, so that the
// renderer binds one texture per group; a given buffer filled with the whole mesh, one buffer
// vertex per mesh vertex; and a given buffer filled with the faces of one mesh group and the
// vertices they use, renumbered compactly. Every builder leaves both device buffers unlocked.
//
// What a buffer vertex receives depends on the flags word: a colour with RB_FLAG_COLOURS, a
// normal with RB_FLAG_NORMALS, always the position, and texture coordinates as each builder says.
#pragma once

#include <cstdint>

#include "engine/lib3d_rbuf.h"

struct EngineContext;
struct MeshObject;

// Face groups the grouped builder keeps apart; a face of a group outside 0 to 7 is grouped
// with the nearest of them.
constexpr int LIB3D_RBUF_MESH_GROUPS = 8;

// A new heap buffer (destroy with lib3d_rbuf_destroy, then delete) with `grouped` 1 and one
// DrawGroup per run of faces of one texture, key byte and mesh group, in the order of the
// builder's keyed list; null when the mesh has no faces. Texture coordinates come from the
// mesh vertices whenever the flags word has RB_FLAG_UV. A vertex used by several groups is
// written once per group.
RenderBuffer* lib3d_build_render_buffer(EngineContext& context, MeshObject& mesh, uint32_t flags);

// Creates the buffer with the flags word for every vertex and face of the mesh (`grouped` 0).
// Texture coordinates come from the vertices with RB_FLAG_VERTEX_UV, else, with RB_FLAG_UV, from
// the face corners, a vertex shared by several faces keeping those of the last of them.
void lib3d_rbuf_from_mesh(RenderBuffer& buffer, uint32_t flags, MeshObject& mesh);

// The same for the faces of one mesh group and the vertices they use, in mesh order. When no
// face has the group the buffer is left untouched (not created).
void lib3d_rbuf_from_mesh_shared(RenderBuffer& buffer, int32_t group, uint32_t flags,
                                 MeshObject& mesh);
