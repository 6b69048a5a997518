// The game's own .3d mesh files (the room around the table): little-endian, no padding; an
// 18-byte header whose words at 10 and 14 count the vertices V and faces F, then V vertices of
// five floats (x, y, z, u, v) and F faces of four ints (three vertex indices and a material).
// A face's texture id is its material's low 16 bits + 200. A file whose counts do not fit its
// size, or whose indices point past its vertices, or whose material (low 16 bits) would name a
// texture beyond 1023, is refused whole with one diagnostic.
#pragma once

#include "table/data/table_data.h"

#include <cstddef>
#include <cstdint>

#include "geometry/geometry.h"

constexpr int SCENE_3D_HEADER_BYTES = 18;
constexpr int SCENE_3D_VERTEX_BYTES = 20;
constexpr int SCENE_3D_FACE_BYTES = 16;
constexpr float SCENE_3D_VERTEX_GREY = 0.4f;
// Texture ids of render-buffer faces hold 10 bits, so material + 200 stays below 1024.
constexpr int32_t SCENE_MATERIAL_LIMIT = 1023 - SCENE_MATERIAL_FIRST_SLOT;
