// Meshes in the game's .3d format (18-byte header with the vertex and face counts at 10 and 14,
// vertices of x, y, z, u, v floats, faces of three indices and a material), and the demo room
// built in the scene's own coordinates and turned back into the file's by the inverse of the
// placement the room loader applies.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Demo3dVertex {
  float x, y, z, u, v;
};

struct Demo3dFace {
  int32_t a, b, c;
  int32_t material;
};

struct Demo3dMesh {
  std::vector<Demo3dVertex> vertices;
  std::vector<Demo3dFace> faces;
};

// Room materials by number, as the loader names them.
enum DemoRoomMaterial : int32_t {
  DEMO_MUR = 1,
  DEMO_MUR2 = 2,
  DEMO_SOL = 3,
  DEMO_PLAFON = 4,
  DEMO_PORTE = 5,
  DEMO_CHROME2 = 7,
  DEMO_CUIR = 8,
  DEMO_BOIS = 9,
  DEMO_TOILE = 10,
};

// The file's bytes; `header_word` fills the unused int at offset 6.
std::vector<uint8_t> demo_3d_bytes(const Demo3dMesh& mesh, int32_t header_word = 0);

// The room around the table and its simplified copy for the shadow receiver, in file
// coordinates.
Demo3dMesh demo_room_mesh();
Demo3dMesh demo_room_proj_mesh();

// Scene height of the room's floor (z grows downward; the playfield is at 0).
constexpr float DEMO_ROOM_FLOOR_Z = 900.0f;
