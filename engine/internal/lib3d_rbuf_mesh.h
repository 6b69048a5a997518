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

#include "engine/internal/lib3d_rbuf.h"
#include "engine/lib3d.h"

// Face groups the grouped builder keeps apart; a face of a group outside 0 to 7 is grouped
// with the nearest of them.
constexpr int LIB3D_RBUF_MESH_GROUPS = 8;
