// The plunger, the table box, the square, the backbox panel and the rubber walls.
#include "table/scene/internal/scene_parts.h"

#include <cmath>

#include "geometry/geometry.h"
#include "table/data/table_data.h"

namespace {

// Builds the fixed parts of the scene from coordinates in code. Each builder empties and resizes
// the mesh it is given, fills in positions, faces, texture coordinates and colours, then links the
// faces and computes normals, and returns the same mesh. Face indices have to be in place before
// that last step, because the normals depend on them. The small setters for faces, colours and box
// texture coordinates are shared by the builders.
constexpr float SCENE_PI = 3.14159265f;

void scene_set_all_colours_white(MeshObject& mesh) {
  for (int v = 0; v < mesh.vertex_count; v++) scene_set_rgba(mesh.vertices[v].colour, 1, 1, 1, 1);
  for (int f = 0; f < mesh.face_count; f++) scene_set_rgba(mesh.faces[f].colour, 1, 1, 1, 1);
}

void scene_finish_mesh(MeshObject& mesh) {
  mesh_link_faces(mesh);
  mesh_compute_normals(mesh);
}

// The box's v coordinate by y: the apron, the playfield and the far rim each get their band.
float scene_box_v(float y) {
  // The limits are inclusive and the result moves in steps: y -20 gives 0, y 0 gives 10/255, y
  // 1050 gives 20/255 and y 1288 gives 1.
  if (y <= -20) return 0.0f;
  if (y <= 0) return 10.0f / 255.0f;
  if (y <= 1050) return 20.0f / 255.0f;
  return 1.0f;
}

}  // namespace

void scene_begin_mesh(MeshObject& mesh, int vertex_count, int face_count) {
  // The old arrays go first, so a builder can be run again on the same mesh. The mesh must have
  // been constructed before, and vertex or face pointers taken earlier are no longer valid.
  mesh_destroy(mesh);
  mesh_construct(mesh);
  mesh_allocate(mesh, vertex_count, face_count);
}

void scene_set_face(MeshFace& face, int a, int b, int c) {
  face.indices[0] = a;
  face.indices[1] = b;
  face.indices[2] = c;
}

void scene_set_rgba(float* colour, float r, float g, float b, float a) {
  colour[0] = r;
  colour[1] = g;
  colour[2] = b;
  colour[3] = a;
}

MeshObject& scene_build_stepped_cylinder(MeshObject& mesh, float a, float b, float h) {
  // A disc of radius a, 5 thick, carries a rod of radius b that ends at height h. The 36 vertices
  // are 4 centres and 4 rings of 8; the 64 faces are 4 caps of 8 and 2 side walls of 16.
  scene_begin_mesh(mesh, 36, 64);
  MeshVertex* v = mesh.vertices;
  v[0].position = {0, 0, 0};
  v[1].position = {0, 5, 0};
  v[2].position = {0, 5, 0};
  v[3].position = {0, h, 0};
  for (int c = 0; c < 8; c++) {
    float w = static_cast<float>(c) * 2 * SCENE_PI / 8;
    float cw = std::cos(w), sw = std::sin(w);
    v[4 + c].position = {a * cw, 0, a * sw};
    v[12 + c].position = {a * cw, 5, a * sw};
    v[20 + c].position = {b * cw, 5, b * sw};
    v[28 + c].position = {b * cw, h, b * sw};
  }
  MeshFace* f = mesh.faces;
  for (int i = 1; i <= 8; i++) {
    // n is the next point round the ring and wraps at the end: i = 8 gives k = 7 and n = 0, so the
    // last base triangle is 0, 4, 11 and closes the circle.
    int k = i - 1, n = i % 8;
    scene_set_face(f[k], 0, n + 4, i + 3);         // base cap
    scene_set_face(f[8 + k], 1, i + 11, n + 12);   // top of the disc
    scene_set_face(f[16 + k], 2, n + 20, i + 19);  // foot of the rod
    scene_set_face(f[24 + k], 3, i + 27, n + 28);  // top of the rod
    scene_set_face(f[32 + 2 * k], i + 3, n + 4, n + 12);
    scene_set_face(f[33 + 2 * k], i + 3, n + 12, i + 11);
    scene_set_face(f[48 + 2 * k], i + 19, n + 20, n + 28);
    scene_set_face(f[49 + 2 * k], i + 19, n + 28, i + 27);
  }
  scene_finish_mesh(mesh);
  // Mapped by the normals, after they exist.
  for (int i = 0; i < mesh.vertex_count; i++) {
    v[i].uv0[0] = v[i].normal.x;
    v[i].uv0[1] = v[i].normal.y;
    scene_set_rgba(v[i].colour, 1, 1, 1, 1);
  }
  return mesh;
}

MeshObject& scene_build_table_box(MeshObject& mesh) {
  static const Vector3 corners[14] = {
      {-309, 1288, -80}, {-309, -20, -140}, {309, -20, -140}, {309, 1288, -80}, {-309, 1050, -80},
      {309, 1050, -80},  {-289, 1050, -80}, {-289, 0, -140},  {289, 0, -140},   {289, 1050, -80},
      {-289, 0, 0},      {289, 0, 0},       {289, 1050, 0},   {-289, 1050, 0}};
  static const int faces[16][3] = {{0, 4, 5},   {0, 5, 3},   {4, 1, 7},    {4, 7, 6},
                                   {1, 2, 8},   {1, 8, 7},   {8, 2, 5},    {8, 5, 9},
                                   {7, 8, 11},  {7, 11, 10}, {6, 15, 18},  {6, 18, 13},
                                   {9, 14, 21}, {9, 21, 12}, {16, 17, 20}, {16, 20, 19}};
  scene_begin_mesh(mesh, 22, 16);
  for (int i = 0; i < 22; i++) {
    // 14 to 17 copy 6 to 9 and 18 to 21 copy 10 to 13: the inner walls get vertices of their own.
    const Vector3& p = corners[i < 14 ? i : i - 8];
    MeshVertex& vertex = mesh.vertices[i];
    vertex.position = p;
    // The width of 618 spans three texture repeats: x -309 gives u 0 and x 309 gives 618 / 206 =
    // 3.
    vertex.uv0[0] = (p.x + 309) / 206;
    vertex.uv0[1] = scene_box_v(p.y);
  }
  for (int i = 0; i < 16; i++) {
    MeshFace& face = mesh.faces[i];
    scene_set_face(face, faces[i][0], faces[i][1], faces[i][2]);
    face.group = i < 8 ? SCENE_BOX_GROUP_RIM : SCENE_BOX_GROUP_INNER;
    // Only the rim takes its corner coordinates from the vertices; the inner walls receive theirs
    // from scene_set_box_texcoords below.
    if (i < 8) {
      for (int k = 0; k < 3; k++) {
        face.corner_uv[k][0] = mesh.vertices[face.indices[k]].uv0[0];
        face.corner_uv[k][1] = mesh.vertices[face.indices[k]].uv0[1];
      }
    }
  }
  // Each inner wall is a pair of neighbouring faces, starting at 8, 10, 12 and 14, and takes one
  // quarter of the texture's height.
  for (int wall = 0; wall < 4; wall++) scene_set_box_texcoords(mesh, 8 + 2 * wall, wall);
  scene_set_all_colours_white(mesh);
  scene_finish_mesh(mesh);
  return mesh;
}

void scene_set_box_texcoords(MeshObject& mesh, int k, int band) {
  // Band 2, for example, runs from v 0.5 to 0.75. Faces k and k + 1 are both written, and their
  // corners must follow the order used here, two along the top edge first, or the picture is
  // sheared.
  float top = band / 4.0f, bottom = band / 4.0f + 0.25f;
  const float first[3][2] = {{0, top}, {1, top}, {1, bottom}};
  const float second[3][2] = {{0, top}, {1, bottom}, {0, bottom}};
  for (int c = 0; c < 3; c++) {
    for (int axis = 0; axis < 2; axis++) {
      mesh.faces[k].corner_uv[c][axis] = first[c][axis];
      mesh.faces[k + 1].corner_uv[c][axis] = second[c][axis];
    }
  }
}

MeshObject& scene_build_square(MeshObject& mesh, float h) {
  // The square has side 2h, is centred on the origin and is split along the diagonal from corner 0
  // to corner 2. Its texture coordinates are held by the face corners, not by the vertices.
  scene_begin_mesh(mesh, 4, 2);
  mesh.vertices[0].position = {-h, -h, 0};
  mesh.vertices[1].position = {h, -h, 0};
  mesh.vertices[2].position = {h, h, 0};
  mesh.vertices[3].position = {-h, h, 0};
  scene_set_face(mesh.faces[0], 0, 1, 2);
  scene_set_face(mesh.faces[1], 0, 2, 3);
  const float uv[2][3][2] = {{{0, 0}, {1, 0}, {1, 1}}, {{0, 0}, {1, 1}, {0, 1}}};
  for (int f = 0; f < 2; f++) {
    for (int c = 0; c < 3; c++) {
      mesh.faces[f].corner_uv[c][0] = uv[f][c][0];
      mesh.faces[f].corner_uv[c][1] = uv[f][c][1];
    }
  }
  scene_set_all_colours_white(mesh);
  scene_finish_mesh(mesh);
  return mesh;
}

MeshObject& scene_build_base_box(MeshObject& mesh) {
  static const Vector3 positions[6] = {{-288, 0, -140}, {-288, 0, -520},   {288, 0, -520},
                                       {288, 0, -140},  {-288, -30, -520}, {288, -30, -520}};
  // The last two vertices repeat the coordinates of vertices 1 and 2, so the strip stretches the
  // picture's v = 0 edge over its depth.
  static const float uv[6][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 0}};
  scene_begin_mesh(mesh, 6, 4);
  for (int i = 0; i < 6; i++) {
    mesh.vertices[i].position = positions[i];
    mesh.vertices[i].uv0[0] = uv[i][0];
    mesh.vertices[i].uv0[1] = uv[i][1];
  }
  scene_set_face(mesh.faces[0], 0, 1, 2);  // the upright panel, 380 high
  scene_set_face(mesh.faces[1], 0, 2, 3);
  scene_set_face(mesh.faces[2], 1, 4, 5);  // a strip of its top, 30 deep
  scene_set_face(mesh.faces[3], 1, 5, 2);
  for (int f = 0; f < 4; f++) scene_set_rgba(mesh.faces[f].colour, 1, 1, 1, 1);
  scene_finish_mesh(mesh);
  return mesh;
}

MeshObject& scene_build_rubber_wall(int k, MeshObject& mesh, float t) {
  // k is used unchecked and must be a valid index of table_rubber_walls.
  const RubberWallLine& wall = table_rubber_walls[k];
  float px[3], py[3];
  for (int q = 0; q < 3; q++) {
    px[q] = wall.points[q][0];
    py[q] = wall.points[q][1];
  }
  // The direction at each point: along the first and last segments at the ends, their mean at
  // the middle point, so that a bent wall is mitred there.
  float dx[3] = {px[1] - px[0], 0, px[2] - px[1]};
  float dy[3] = {py[1] - py[0], 0, py[2] - py[1]};
  // The mean is of unscaled segments, so the longer one weighs more: (10, 0) and (0, 30) give (5,
  // 15). It is taken before the loop below, which may replace a zero direction.
  dx[1] = (dx[0] + dx[2]) / 2;
  dy[1] = (dy[0] + dy[2]) / 2;
  scene_begin_mesh(mesh, 12, 12);
  for (int q = 0; q < 3; q++) {
    float length = std::sqrt(dx[q] * dx[q] + dy[q] * dy[q]);
    if (length == 0) {
      // Coincident points give no direction: take the whole wall's, or no width at all.
      dx[q] = px[2] - px[0];
      dy[q] = py[2] - py[0];
      length = std::sqrt(dx[q] * dx[q] + dy[q] * dy[q]);
    }
    // The offset is the direction turned by a right angle and brought to length t, so the wall is
    // 2t wide at each point. Direction (0, 10) with t = 3 gives (3, 0).
    float ox = length > 0 ? t * dy[q] / length : 0;
    float oy = length > 0 ? -t * dx[q] / length : 0;
    MeshVertex* v = &mesh.vertices[4 * q];
    v[0].position = {px[q] + ox, py[q] + oy, -15};
    v[1].position = {px[q] + ox, py[q] + oy, -20};
    v[2].position = {px[q] - ox, py[q] - oy, -20};
    v[3].position = {px[q] - ox, py[q] - oy, -15};
  }
  // Each pair of triangles joins one edge of a point's four corners to the same edge four vertices
  // on. The two sides and the top at z -20 are built; the underside at z -15 and the two ends stay
  // open.
  static const int band[6][3] = {{0, 5, 1}, {0, 4, 5}, {1, 6, 2}, {1, 5, 6}, {2, 7, 3}, {2, 6, 7}};
  for (int half = 0; half < 2; half++) {
    for (int f = 0; f < 6; f++) {
      int raise = 4 * half;
      scene_set_face(mesh.faces[6 * half + f], band[f][0] + raise, band[f][1] + raise,
                     band[f][2] + raise);
    }
  }
  for (int f = 0; f < 12; f++) {
    scene_set_rgba(mesh.faces[f].colour, 1, 1, 1, 1);
    mesh.faces[f].group = 0;
  }
  scene_finish_mesh(mesh);
  // The vertices keep the table's own x, and the shift to scene x is left to the mesh's placement.
  mesh.position = {-TABLE_SCENE_X_OFFSET, 0, 0};
  return mesh;
}
