// The .3d writer and the demo room: a bar room with a chequered floor, panelled walls, a door, a
// cloth banner, a wooden counter with a chrome rail, chrome stools and a leather sofa.
#include "tools/demo_data/mesh_3d.h"

#include <cmath>

#include "tools/demo_data/data_files.h"

namespace {

struct ScenePoint {
  float x, y, z;
};

ScenePoint operator-(ScenePoint a, ScenePoint b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
ScenePoint operator+(ScenePoint a, ScenePoint b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
ScenePoint operator*(ScenePoint a, float k) { return {a.x * k, a.y * k, a.z * k}; }
float dot(ScenePoint a, ScenePoint b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
ScenePoint cross(ScenePoint a, ScenePoint b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float length(ScenePoint a) { return std::sqrt(dot(a, a)); }

// The loader scales by 8.5, turns by (0, 0, 90) then (0, 90, 0) and moves by (800, 500, 300):
// scene = (800 - 8.5 fz, 500 - 8.5 fx, 300 + 8.5 fy). This is its inverse, a proper rotation,
// so a face's winding means the same on both sides.
constexpr float ROOM_SCALE = 8.5f;

Demo3dVertex demo_file_vertex(ScenePoint p, float u, float v) {
  return {(500.0f - p.y) / ROOM_SCALE, (p.z - 300.0f) / ROOM_SCALE, (800.0f - p.x) / ROOM_SCALE, u,
          v};
}

// A flat quad p0 p1 p2 p3 (in order round its edge), wound so that the loader's face normal,
// cross(p2 - p0, p1 - p0), points along `facing`; texture repeats every `tile` units.
void demo_add_quad(Demo3dMesh* mesh, ScenePoint p0, ScenePoint p1, ScenePoint p2, ScenePoint p3,
                   ScenePoint facing, int32_t material, float tile) {
  const ScenePoint e1 = (p1 - p0) * (1.0f / length(p1 - p0));
  const ScenePoint e2 = (p3 - p0) * (1.0f / length(p3 - p0));
  const int32_t base = static_cast<int32_t>(mesh->vertices.size());
  for (ScenePoint p : {p0, p1, p2, p3})
    mesh->vertices.push_back(demo_file_vertex(p, dot(p - p0, e1) / tile, dot(p - p0, e2) / tile));
  if (dot(cross(p2 - p0, p1 - p0), facing) >= 0) {
    mesh->faces.push_back({base, base + 1, base + 2, material});
    mesh->faces.push_back({base, base + 2, base + 3, material});
  } else {
    mesh->faces.push_back({base, base + 2, base + 1, material});
    mesh->faces.push_back({base, base + 3, base + 2, material});
  }
}

// The quad cut into n x n pieces, so that per-vertex lighting shades across it.
void demo_add_grid(Demo3dMesh* mesh, ScenePoint origin, ScenePoint across, ScenePoint along, int n,
                   ScenePoint facing, int32_t material, float tile) {
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const ScenePoint a = origin + across * (float(i) / n) + along * (float(j) / n);
      const ScenePoint b = a + across * (1.0f / n);
      const ScenePoint c = b + along * (1.0f / n);
      const ScenePoint d = a + along * (1.0f / n);
      demo_add_quad(mesh, a, b, c, d, facing, material, tile);
    }
}

// An axis-aligned box from lo to hi with its faces turned outward.
void demo_add_box(Demo3dMesh* mesh, ScenePoint lo, ScenePoint hi, int32_t material, float tile) {
  const float x0 = lo.x, y0 = lo.y, z0 = lo.z, x1 = hi.x, y1 = hi.y, z1 = hi.z;
  demo_add_quad(mesh, {x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}, {0, 0, -1}, material,
                tile);
  demo_add_quad(mesh, {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}, {0, 0, 1}, material,
                tile);
  demo_add_quad(mesh, {x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}, {0, -1, 0}, material,
                tile);
  demo_add_quad(mesh, {x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}, {0, 1, 0}, material,
                tile);
  demo_add_quad(mesh, {x0, y0, z0}, {x0, y1, z0}, {x0, y1, z1}, {x0, y0, z1}, {-1, 0, 0}, material,
                tile);
  demo_add_quad(mesh, {x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}, {1, 0, 0}, material,
                tile);
}

// The room's extent in scene units; up is -z.
constexpr float ROOM_LEFT = -1800, ROOM_RIGHT = 1800, ROOM_FAR = -1400, ROOM_NEAR = 2800;
constexpr float ROOM_CEILING = -1700, ROOM_PANEL_TOP = 300;

void demo_add_floor(Demo3dMesh* mesh, int n) {
  demo_add_grid(mesh, {ROOM_LEFT, ROOM_FAR, DEMO_ROOM_FLOOR_Z}, {ROOM_RIGHT - ROOM_LEFT, 0, 0},
                {0, ROOM_NEAR - ROOM_FAR, 0}, n, {0, 0, -1}, DEMO_SOL, 400);
}

// The four walls, each a lower panel and an upper wall, facing into the room.
void demo_add_walls(Demo3dMesh* mesh, int n, bool panelled) {
  struct Wall {
    ScenePoint origin, across, facing;
  };
  const Wall walls[4] = {
      {{ROOM_LEFT, ROOM_FAR, 0}, {ROOM_RIGHT - ROOM_LEFT, 0, 0}, {0, 1, 0}},
      {{ROOM_LEFT, ROOM_NEAR, 0}, {ROOM_RIGHT - ROOM_LEFT, 0, 0}, {0, -1, 0}},
      {{ROOM_LEFT, ROOM_FAR, 0}, {0, ROOM_NEAR - ROOM_FAR, 0}, {1, 0, 0}},
      {{ROOM_RIGHT, ROOM_FAR, 0}, {0, ROOM_NEAR - ROOM_FAR, 0}, {-1, 0, 0}},
  };
  for (const Wall& wall : walls) {
    const ScenePoint floor = {wall.origin.x, wall.origin.y, DEMO_ROOM_FLOOR_Z};
    const float split = panelled ? ROOM_PANEL_TOP : DEMO_ROOM_FLOOR_Z;
    if (panelled)
      demo_add_grid(mesh, floor, wall.across, {0, 0, ROOM_PANEL_TOP - DEMO_ROOM_FLOOR_Z}, n,
                    wall.facing, DEMO_MUR2, 300);
    demo_add_grid(mesh, {wall.origin.x, wall.origin.y, split}, wall.across,
                  {0, 0, ROOM_CEILING - split}, n, wall.facing, DEMO_MUR, 500);
  }
}

}  // namespace

std::vector<uint8_t> demo_3d_bytes(const Demo3dMesh& mesh, int32_t header_word) {
  ByteWriter out;
  for (char c : std::string("VLR3D\0", 6)) demo_put_u8(&out, uint8_t(c));
  demo_put_i32(&out, header_word);
  demo_put_i32(&out, static_cast<int32_t>(mesh.vertices.size()));
  demo_put_i32(&out, static_cast<int32_t>(mesh.faces.size()));
  for (const Demo3dVertex& v : mesh.vertices)
    for (float value : {v.x, v.y, v.z, v.u, v.v}) demo_put_f32(&out, value);
  for (const Demo3dFace& f : mesh.faces)
    for (int32_t value : {f.a, f.b, f.c, f.material}) demo_put_i32(&out, value);
  return out.bytes;
}

Demo3dMesh demo_room_mesh() {
  Demo3dMesh mesh;
  demo_add_floor(&mesh, 6);
  demo_add_grid(&mesh, {ROOM_LEFT, ROOM_FAR, ROOM_CEILING}, {ROOM_RIGHT - ROOM_LEFT, 0, 0},
                {0, ROOM_NEAR - ROOM_FAR, 0}, 4, {0, 0, 1}, DEMO_PLAFON, 600);
  demo_add_walls(&mesh, 4, true);
  // The door on the left wall and the banner on the far one stand a little off their walls.
  demo_add_quad(&mesh, {ROOM_LEFT + 5, 1700, DEMO_ROOM_FLOOR_Z},
                {ROOM_LEFT + 5, 2200, DEMO_ROOM_FLOOR_Z}, {ROOM_LEFT + 5, 2200, -300},
                {ROOM_LEFT + 5, 1700, -300}, {1, 0, 0}, DEMO_PORTE, 1200);
  demo_add_quad(&mesh, {-300, ROOM_FAR + 5, -1300}, {700, ROOM_FAR + 5, -1300},
                {700, ROOM_FAR + 5, -300}, {-300, ROOM_FAR + 5, -300}, {0, 1, 0}, DEMO_TOILE, 1000);
  // The bar along the right wall: a wooden counter, its chrome rail and three stools.
  demo_add_box(&mesh, {1250, -900, 450}, {1550, 1300, DEMO_ROOM_FLOOR_Z}, DEMO_BOIS, 300);
  demo_add_box(&mesh, {1230, -900, 425}, {1270, 1300, 450}, DEMO_CHROME2, 200);
  for (float y : {-400.0f, 200.0f, 800.0f}) {
    demo_add_box(&mesh, {1100, y - 15, 550}, {1130, y + 15, DEMO_ROOM_FLOOR_Z}, DEMO_CHROME2, 200);
    demo_add_box(&mesh, {1060, y - 55, 520}, {1170, y + 55, 550}, DEMO_CUIR, 200);
  }
  // A leather sofa against the far wall.
  demo_add_box(&mesh, {-1500, -1350, 650}, {-600, -1050, DEMO_ROOM_FLOOR_Z}, DEMO_CUIR, 300);
  demo_add_box(&mesh, {-1500, -1395, 380}, {-600, -1350, DEMO_ROOM_FLOOR_Z}, DEMO_CUIR, 300);
  return mesh;
}

Demo3dMesh demo_room_proj_mesh() {
  Demo3dMesh mesh;
  demo_add_floor(&mesh, 2);
  demo_add_walls(&mesh, 1, false);
  return mesh;
}
