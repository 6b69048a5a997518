// Posts, pegs, blocks and gates. Round parts put the vertex of segment j at the angle
// j x 3.14159 / (S / 2) about their centre, S set by the detail level.
#include "table/data/internal/build_parts.h"

#include <cmath>
#include <initializer_list>

#include "geometry/geometry.h"
#include "table/data/internal/build.h"
#include "table/data/internal/layout.h"

namespace {

constexpr float TABLE_PART_PI = 3.14159f;
constexpr float TABLE_GATE_PI = 3.1415927f;
constexpr float TABLE_SHAPE_PEG_RADIUS = 6.0f;

int table_post_segments() { return table_detail ? 16 : 8; }
int table_peg_segments() { return table_detail ? 8 : 6; }
int table_arch_steps() { return table_detail ? 16 : 8; }

float table_ring_angle(int j, int segments) {
  return static_cast<float>(j) * TABLE_PART_PI / static_cast<float>(segments / 2);
}

void table_begin_part() {
  table_part_vertex_base = table_build_vertex_count;
  table_part_texcoord_base = table_build_texcoord_count;
}

// A ring of S vertices of radius rho about the playfield point (x, y), at height z.
void table_add_part_ring(float x, float y, float rho, float z, int segments) {
  for (int j = 0; j < segments; j++) {
    float angle = table_ring_angle(j, segments);
    table_add_vertex(x - TABLE_SCENE_X_OFFSET + rho * std::cos(angle), y + rho * std::sin(angle),
                     z);
  }
}

void table_add_ring_position_texcoords(float x, float y, float rho, int segments) {
  for (int j = 0; j < segments; j++) {
    float angle = table_ring_angle(j, segments);
    table_add_position_texcoord(x + rho * std::cos(angle), y + rho * std::sin(angle));
  }
}

// A face of the current part by part-relative vertex and texture-coordinate numbers.
void table_add_part_face(int a, int b, int c, int ta, int tb, int tc) {
  int v = table_part_vertex_base, t = table_part_texcoord_base;
  table_add_face(v + a, v + b, v + c, t + ta, t + tb, t + tc);
}

// A peg of the given radius with its top at z: a fan over the top ring and sides to the floor,
// the sides on the top ring's texture coordinates.
void table_add_peg(float x, float y, float radius, float z) {
  int s = table_peg_segments();
  table_begin_part();
  table_add_vertex(x - TABLE_SCENE_X_OFFSET, y, z);
  table_add_part_ring(x, y, radius, z, s);
  table_add_part_ring(x, y, radius, 0.0f, s);
  table_add_position_texcoord(x, y);
  table_add_ring_position_texcoords(x, y, radius, s);
  const int top = 1, bottom = 1 + s;
  for (int j = 0; j < s; j++) {
    int k = (j + 1) % s;
    table_add_part_face(0, top + k, top + j, 0, top + k, top + j);
    table_add_part_face(top + j, top + k, bottom + k, top + j, top + k, top + k);
    table_add_part_face(top + j, bottom + k, bottom + j, top + j, top + k, top + j);
  }
}

// A point (u, w) in a block's own axes, turned by the block's angle about its centre.
void table_block_point(const LayoutBlock& block, float u, float w, float* x, float* y) {
  float c = std::cos(block.angle), s = std::sin(block.angle);
  *x = block.x + c * u + s * w;
  *y = block.y - s * u + c * w;
}

// The four corners of a block at height z, with their position texture coordinates.
void table_add_block_corners(const LayoutBlock& block, float z) {
  const float half_width = block.width / 2, half_length = block.length / 2;
  const float corners[4][2] = {{-half_width, -half_length},
                               {half_width, -half_length},
                               {half_width, half_length},
                               {-half_width, half_length}};
  for (const auto& corner : corners) {
    float x, y;
    table_block_point(block, corner[0], corner[1], &x, &y);
    table_add_vertex(x - TABLE_SCENE_X_OFFSET, y, z);
    table_add_position_texcoord(x, y);
  }
}

}  // namespace

void table_add_quad(int a, int b, int c, int d) {
  table_add_part_face(d, c, a, d, c, a);
  table_add_part_face(c, b, a, c, b, a);
}

void table_build_posts(int post) {
  const LayoutPost& p = table_layout_posts[post];
  const int s = table_post_segments();
  const float h = table_wall_height;
  const float inner = 0.7f * p.radius;
  table_begin_part();
  table_add_vertex(p.x - TABLE_SCENE_X_OFFSET, p.y, h);
  table_add_part_ring(p.x, p.y, inner, 1.2f * h, s);
  table_add_part_ring(p.x, p.y, p.radius, 5.0f * h / 6.0f, s);
  table_add_part_ring(p.x, p.y, inner, h / 3.0f, s);
  table_add_part_ring(p.x, p.y, inner, 0.0f, s);
  // Raw coordinates: the top disc maps 128 units across the texture, so a post of radius 64
  // covers it; the sides run once round in u and down in v.
  table_add_texcoord(0.5f, 0.5f);
  for (float rho : {inner, p.radius}) {
    for (int j = 0; j < s; j++) {
      float angle = table_ring_angle(j, s);
      table_add_texcoord(0.5f + rho * std::cos(angle) / 128.0f,
                         0.5f + rho * std::sin(angle) / 128.0f);
    }
  }
  for (float v : {0.0f, 0.5f, 1.0f}) {
    for (int j = 0; j < s; j++) table_add_texcoord(static_cast<float>(j) / s, v);
  }
  auto ring = [s](int n, int j) { return 1 + (n - 1) * s + j; };
  auto side = [s](int set, int j) { return 1 + (2 + set) * s + j; };
  for (int j = 0; j < s; j++) {
    int k = (j + 1) % s;
    table_add_part_face(0, ring(1, k), ring(1, j), 0, ring(1, k), ring(1, j));
    table_add_part_face(ring(1, j), ring(1, k), ring(2, k), ring(1, j), ring(1, k), ring(2, k));
    table_add_part_face(ring(1, j), ring(2, k), ring(2, j), ring(1, j), ring(2, k), ring(2, j));
  }
  table_build_group = TABLE_GROUP_POST_SIDE + post;
  for (int j = 0; j < s; j++) {
    int k = (j + 1) % s;
    table_add_part_face(ring(2, j), ring(2, k), ring(3, k), side(0, j), side(0, k), side(1, k));
    table_add_part_face(ring(2, j), ring(3, k), ring(3, j), side(0, j), side(1, k), side(1, j));
    table_add_part_face(ring(3, j), ring(3, k), ring(4, k), side(1, j), side(1, k), side(2, k));
    table_add_part_face(ring(3, j), ring(4, k), ring(4, j), side(1, j), side(2, k), side(2, j));
  }
}

void table_build_pegs(int peg) {
  const LayoutPeg& p = table_layout_pegs[peg];
  table_add_peg(p.x, p.y, p.radius, table_wall_height - table_peg_drop);
}

void table_build_shape_pegs(float x, float y) {
  table_add_peg(x, y, TABLE_SHAPE_PEG_RADIUS, table_wall_height + 4.0f);
}

void table_build_block_type1(int block) {
  const LayoutBlock& b = table_layout_blocks[block];
  table_begin_part();
  table_add_block_corners(b, 0.8f * table_wall_height);
  table_add_block_corners(b, 0.0f);
  table_add_quad(0, 1, 2, 3);
  table_add_quad(2, 1, 5, 6);
  table_add_quad(1, 0, 4, 5);
  table_add_quad(0, 3, 7, 4);
  table_add_quad(3, 2, 6, 7);
}

void table_build_block_type2(int block) {
  const LayoutBlock& b = table_layout_blocks[block];
  const int steps = table_arch_steps();
  const float h = table_wall_height;
  const float half_width = b.width / 2, half_length = b.length / 2;
  table_begin_part();
  for (int s = 0; s < steps; s++) {
    float a = static_cast<float>(s) * TABLE_PART_PI / static_cast<float>(steps - 1);
    float c = std::cos(a), sine = std::sin(a);
    // Inner and outer edge of the arch's front, then of its back: 8 units thick.
    const float points[4][3] = {{c * (half_width - 8), half_length, (h + 8) * sine},
                                {c * half_width, half_length, h * sine},
                                {c * half_width, -half_length, h * sine},
                                {c * (half_width - 8), -half_length, (h + 8) * sine}};
    for (const auto& point : points) {
      float x, y;
      table_block_point(b, point[0], point[1], &x, &y);
      table_add_vertex(x - TABLE_SCENE_X_OFFSET, y, point[2]);
      table_add_position_texcoord(x, y);
    }
  }
  for (int s = 0; s + 1 < steps; s++) {
    int p = 4 * s;
    table_add_quad(p + 4, p + 5, p + 1, p);
    table_add_quad(p + 5, p + 6, p + 2, p + 1);
    table_add_quad(p + 6, p + 7, p + 3, p + 2);
  }
}

void table_build_block_type3(int block) {
  table_begin_part();
  table_add_block_corners(table_layout_blocks[block], 1.02f * table_wall_height);
  table_add_quad(0, 1, 2, 3);
}

void table_build_fixed_parts() {
  for (int post = 0; post < TABLE_POST_COUNT; post++) {
    if (table_layout_posts[post].present != 1) continue;
    table_build_group = TABLE_GROUP_POST_TOP + post;
    table_texcoord_mode = 0;
    table_build_posts(post);
    table_texcoord_mode = 1;
    table_build_group = TABLE_GROUP_SURFACE;
  }
  table_build_group = TABLE_GROUP_PEG;
  for (int peg = 0; peg < table_layout_peg_count; peg++) {
    if (table_layout_pegs[peg].present == 1) table_build_pegs(peg);
  }
  for (int block = 0; block < TABLE_BLOCK_COUNT; block++) {
    switch (table_layout_blocks[block].type) {
      case TABLE_BLOCK_DROP_TARGET:
        table_object_tag = block + 1;
        table_build_group = TABLE_BUILD_GROUP_DROP_TARGET;
        table_build_block_type1(block);
        break;
      case TABLE_BLOCK_ARCH:
        table_object_tag = 0;
        table_build_group = TABLE_GROUP_SURFACE;
        table_build_block_type2(block);
        break;
      case TABLE_BLOCK_PLATE:
        table_object_tag = 0;
        table_build_group = TABLE_BUILD_GROUP_RAMP;
        table_build_block_type3(block);
        break;
    }
  }
  table_object_tag = 0;
}

void table_build_segment_mesh(int segment) {
  MeshObject& mesh = table_segment_meshes[segment];
  mesh_destroy(mesh);
  mesh_construct(mesh);
  const LayoutSegment& s = table_layout_segments[segment];
  if (s.type != 1) return;
  const float h = table_wall_height;
  const float mx = (s.x1 + s.x2) / 2, my = (s.y1 + s.y2) / 2;
  const Vector3 e1 = {s.x1 - mx, s.y1 - my, 0}, e2 = {s.x2 - mx, s.y2 - my, 0};
  const float flap = -0.85f * h;
  float length = std::hypot(s.x2 - s.x1, s.y2 - s.y1);
  // A zero-length segment has no side; its rod collapses onto the hinge point.
  float nx = length > 0 ? 2 * (s.y2 - s.y1) / length : 0;
  float ny = length > 0 ? 2 * (s.x1 - s.x2) / length : 0;
  mesh_allocate(mesh, 16, 16);
  // The flap, once for each side.
  const Vector3 flap_points[8] = {{e1.x, e1.y, 0},    {e2.x, e2.y, 0},    {e2.x, e2.y, flap},
                                  {e1.x, e1.y, flap}, {e1.x, e1.y, flap}, {e2.x, e2.y, flap},
                                  {e2.x, e2.y, 0},    {e1.x, e1.y, 0}};
  const float flap_uv[8][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 1}, {1, 1}, {1, 0}, {0, 0}};
  for (int v = 0; v < 8; v++) {
    mesh.vertices[v].position = flap_points[v];
    mesh.vertices[v].uv0[0] = flap_uv[v][0];
    mesh.vertices[v].uv0[1] = flap_uv[v][1];
  }
  // The square rod the flap hangs from, radius 2 about the hinge line.
  for (int j = 0; j < 4; j++) {
    float angle = static_cast<float>(j) * TABLE_GATE_PI * 0.5f;
    float c = std::cos(angle), z = 2 * std::sin(angle);
    mesh.vertices[8 + j].position = {e1.x + c * nx, e1.y + c * ny, z};
    mesh.vertices[12 + j].position = {e2.x + c * nx, e2.y + c * ny, z};
  }
  static const int faces[16][3] = {{0, 1, 2},   {0, 2, 3},   {4, 5, 6},    {4, 6, 7},
                                   {8, 11, 9},  {9, 11, 10}, {12, 13, 15}, {13, 14, 15},
                                   {12, 8, 9},  {12, 9, 13}, {13, 9, 10},  {13, 10, 14},
                                   {12, 15, 8}, {8, 15, 11}, {14, 10, 11}, {14, 11, 15}};
  for (int f = 0; f < 16; f++) {
    for (int k = 0; k < 3; k++) mesh.faces[f].indices[k] = faces[f][k];
  }
  mesh_link_faces(mesh);
  mesh_compute_normals(mesh);
  mesh.position = {mx - TABLE_SCENE_X_OFFSET, my, h};
}

bool table_build_segment_meshes(const char* path) {
  if (!table_read_layout_keep_counts(path)) return false;
  for (int segment = 0; segment < TABLE_SEGMENT_COUNT; segment++) {
    table_build_segment_mesh(segment);
  }
  return true;
}

void table_free_segment_meshes() {
  // Every gate mesh is emptied, whatever the layout buffers hold now: a rebuild from the
  // options screen reads the other tables' layouts over the loaded one's.
  for (MeshObject& mesh : table_segment_meshes) mesh_destroy(mesh);
}
