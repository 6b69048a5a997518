// Face and vertex normals: the winding rule, degenerate faces, welding across duplicated seam
// vertices within the tolerance, and the welding grid equal bit for bit to the plain scan.
#include "geometry/internal/mesh_normals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

void expect_vec(const Vector3& v, float x, float y, float z, float tol = 1e-5f) {
  EXPECT_NEAR(v.x, x, tol);
  EXPECT_NEAR(v.y, y, tol);
  EXPECT_NEAR(v.z, z, tol);
}

struct Tri {
  int a, b, c;
};

MeshObject make_mesh(const std::vector<Vector3>& points, const std::vector<Tri>& tris) {
  MeshObject mesh;
  mesh_construct(mesh);
  mesh_allocate(mesh, int(points.size()), int(tris.size()));
  for (size_t v = 0; v < points.size(); ++v) mesh.vertices[v].position = points[v];
  for (size_t f = 0; f < tris.size(); ++f) {
    mesh.faces[f].indices[0] = tris[f].a;
    mesh.faces[f].indices[1] = tris[f].b;
    mesh.faces[f].indices[2] = tris[f].c;
  }
  return mesh_link_faces(mesh);
}

TEST(MeshNormals, TriangleNormalFollowsTheWindingRule) {
  MeshObject mesh = make_mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}}, {{0, 1, 2}});
  mesh_compute_normals(mesh);
  expect_vec(mesh.faces[0].normal, 0, 0, -1);
  for (int v = 0; v < 3; ++v) expect_vec(mesh.vertices[v].normal, 0, 0, -1);
  expect_vec(mesh.vertices[3].normal, 0, 0, 0);  // isolated vertex
  mesh_destroy(mesh);
}

TEST(MeshNormals, DegenerateFacesGiveZeroAndFalse) {
  struct Case {
    const char* what;
    std::vector<Vector3> points;
    bool ok;
  } cases[] = {
      {"two equal corners", {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}}, false},
      {"collinear corners", {{0, 0, 0}, {1, 0, 0}, {3, 0, 0}}, false},
      {"edge below tolerance", {{0, 0, 0}, {0.000005f, 0, 0}, {0, 1, 0}}, false},
      {"first corner too narrow", {{0, 0, 0}, {1000, 0, 0}, {1000, 0.001f, 0}}, true},
  };
  for (const Case& c : cases) {
    MeshObject mesh = make_mesh(c.points, {{0, 1, 2}});
    for (int v = 0; v < 3; ++v) mesh.vertices[v].normal = {0, 0, 0};
    EXPECT_EQ(mesh_add_face_normal(mesh.faces[0], mesh), c.ok) << c.what;
    if (!c.ok) {
      expect_vec(mesh.faces[0].normal, 0, 0, 0);
    } else {
      expect_vec(mesh.faces[0].normal, 0, 0, -1);  // taken at a later corner, same direction
    }
    mesh_compute_normals(mesh);
    if (!c.ok) expect_vec(mesh.vertices[0].normal, 0, 0, 0);
    mesh_destroy(mesh);
  }
}

// Two triangles of a folded strip meeting along x = 1 through duplicated seam vertices.
MeshObject make_seam() {
  return make_mesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 0, 0}, {1, 1, 0}, {1, 0, 1}},
                   {{0, 1, 2}, {3, 5, 4}});
}

TEST(MeshNormals, WeldingSmoothsAcrossDuplicatedSeamVertices) {
  MeshObject plain = make_seam();
  mesh_compute_normals(plain);
  Vector3 left = plain.faces[0].normal, right = plain.faces[1].normal;
  expect_vec(left, 0, 0, -1);
  expect_vec(right, 1, 0, 0);
  expect_vec(plain.vertices[1].normal, 0, 0, -1);
  expect_vec(plain.vertices[3].normal, 1, 0, 0);
  mesh_destroy(plain);

  MeshObject welded = make_seam();
  mesh_compute_normals_welded(welded);
  const float h = 0.70710677f;
  for (int v : {1, 2, 3, 4}) {
    expect_vec(welded.vertices[v].normal, h, 0, -h);
    EXPECT_EQ(welded.vertices[v].mark, 2);
    EXPECT_EQ(welded.vertices[v].weld_flag, 1);
  }
  expect_vec(welded.vertices[0].normal, 0, 0, -1);
  EXPECT_EQ(welded.vertices[0].mark, 1);
  mesh_destroy(welded);
}

TEST(MeshNormals, WeldDistanceIsStrictlyBelowTheTolerance) {
  struct Case {
    float offset;
    int marks;
  } cases[] = {{0.00002f, 1}, {0.000005f, 2}};
  for (const Case& c : cases) {
    MeshObject mesh = make_seam();
    mesh.vertices[3].position.y += c.offset;
    mesh_compute_normals_welded(mesh);
    EXPECT_EQ(mesh.vertices[1].mark, c.marks) << c.offset;
    mesh_destroy(mesh);
  }
}

// Points of shared, duplicated and nearly duplicated corners (inside and outside the weld
// distance, across the welding grid's cell edges), with far and non-finite positions, and random
// faces over them.
void make_weld_case(int pairs, int faces, unsigned seed, std::vector<Vector3>* points,
                    std::vector<Tri>* tris) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> spread(-2.0f, 2.0f);
  const float nudges[] = {0.0f, 0.000005f, -0.000009f, 0.000011f, 0.00002f};
  for (int i = 0; i < pairs; ++i) {
    Vector3 p = {spread(random), spread(random), spread(random)};
    if (i % 7 == 0) p.x = 0.00002f * static_cast<float>(i);  // on the grid's cell edges
    points->push_back(p);
    const float nudge = nudges[random() % 5];
    points->push_back({p.x + nudge, p.y, p.z - nudge});
  }
  points->push_back({1e30f, 0, 0});
  points->push_back({1e30f, 0, 0});
  points->push_back({std::numeric_limits<float>::quiet_NaN(), 0, 0});
  points->push_back({std::numeric_limits<float>::infinity(), 1, 0});
  const int count = static_cast<int>(points->size());
  for (int f = 0; f < faces; ++f)
    tris->push_back({int(random() % count), int(random() % count), int(random() % count)});
}

// Welds the mesh whole and face by face over every vertex, expects the two bit for bit equal, and
// returns how many vertices took more than three faces' normals.
int expect_welding_equals_the_scan(const std::vector<Vector3>& points,
                                   const std::vector<Tri>& tris) {
  MeshObject welded = make_mesh(points, tris);
  MeshObject scanned = make_mesh(points, tris);
  mesh_compute_normals_welded(welded);
  for (int v = 0; v < scanned.vertex_count; ++v) {
    scanned.vertices[v].weld_flag = 1;
    scanned.vertices[v].mark = 0;
    scanned.vertices[v].normal = {0, 0, 0};
  }
  for (int f = 0; f < scanned.face_count; ++f)
    mesh_add_face_normal_welded(scanned, scanned.faces[f]);
  int shared = 0;
  for (int v = 0; v < scanned.vertex_count; ++v) {
    vec_normalize(scanned.vertices[v].normal);
    EXPECT_EQ(welded.vertices[v].mark, scanned.vertices[v].mark) << v;
    EXPECT_EQ(std::memcmp(&welded.vertices[v].normal, &scanned.vertices[v].normal, sizeof(Vector3)),
              0)
        << v;
    shared += scanned.vertices[v].mark > 3;
  }
  for (int f = 0; f < scanned.face_count; ++f)
    EXPECT_EQ(std::memcmp(&welded.faces[f].normal, &scanned.faces[f].normal, sizeof(Vector3)), 0);
  mesh_destroy(welded);
  mesh_destroy(scanned);
  return shared;
}

// The welded normals of a whole mesh equal, bit for bit, those of the face-by-face scan over every
// vertex.
TEST(MeshNormals, WeldingAWholeMeshEqualsTheScanOfEveryVertexPerFace) {
  std::vector<Vector3> points;
  std::vector<Tri> tris;
  make_weld_case(300, 900, 5, &points, &tris);
  EXPECT_GT(expect_welding_equals_the_scan(points, tris), 50);  // the mesh really welds
}

// Two faces far apart but for one corner each, `from` and `to`.
void add_corner_pair(const Vector3& from, const Vector3& to, std::vector<Vector3>* points,
                     std::vector<Tri>* tris) {
  const int first = int(points->size());
  points->push_back(from);
  points->push_back({from.x, from.y + 1.0f, from.z});
  points->push_back({from.x, from.y, from.z + 0.5f});
  points->push_back(to);
  points->push_back({to.x + 1.0f, to.y, to.z});
  points->push_back({to.x, to.y, to.z - 0.5f});
  tris->push_back({first, first + 1, first + 2});
  tris->push_back({first + 3, first + 4, first + 5});
}

// Pairs of corners whose distance lies within a few float steps of the weld distance, along an
// axis and along a diagonal, near the origin and away from it, and with small sideways offsets
// that walk the squared distance through every float around the weld distance's square: the
// whole-mesh welding decides each pair exactly as the scan's distance test does.
TEST(MeshNormals, WeldingAtTheWeldDistanceDecidesAsTheScan) {
  std::vector<Vector3> points;
  std::vector<Tri> tris;
  const float bases[] = {0.0f, 0.001f, -0.37f};
  for (float base : bases)
    for (int step = -48; step <= 48; ++step) {
      const float d = 0.00001f * (1.0f + float(step) * 0x1p-23f);
      const float third = d * 0.57735026f;
      const Vector3 from = {base, base * 0.5f, float(step)};
      add_corner_pair(from, {from.x + d, from.y, from.z}, &points, &tris);
      add_corner_pair(from, {from.x + third, from.y - third, from.z + third}, &points, &tris);
    }
  for (int step = -6; step <= 2; ++step)
    for (int side = 0; side < 16; ++side) {
      const float d = 0.00001f * (1.0f + float(step) * 0x1p-23f);
      const float sideways = std::sqrt(float(side)) * 0x1p-29f;
      const Vector3 from = {0.0f, 0.0f, 10.0f + float(step)};
      add_corner_pair(from, {d, sideways, from.z}, &points, &tris);
    }
  expect_welding_equals_the_scan(points, tris);
  // Some of the pairs weld and some do not.
  MeshObject mesh = make_mesh(points, tris);
  mesh_compute_normals_welded(mesh);
  int pairs_welded = 0;
  for (int f = 0; f < mesh.face_count; f += 2) pairs_welded += mesh.vertices[tris[f].a].mark == 2;
  EXPECT_GT(pairs_welded, 0);
  EXPECT_LT(pairs_welded, mesh.face_count / 2);
  mesh_destroy(mesh);
}

// Clusters of close points, each ringed by points near the weld distance from its centre: a
// corner in a cluster reaches the whole cluster or part of it, and a face with corners in the
// cluster and on the ring reaches it both ways at once. Near the origin the cluster is of tiny
// and denormal coordinates on both sides of zero.
TEST(MeshNormals, WeldingClustersOfClosePointsEqualsTheScan) {
  struct Case {
    Vector3 centre;
    float spread;
  } cases[] = {{{0.5f, -0.25f, 2.0f}, 1e-8f}, {{0.5f, -0.25f, 2.0f}, 3e-6f}, {{0, 0, 0}, 1e-38f}};
  for (const Case& c : cases) {
    std::mt19937 random(17);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<Vector3> points;
    for (int i = 0; i < 120; ++i)
      points.push_back({c.centre.x + c.spread * unit(random), c.centre.y + c.spread * unit(random),
                        c.centre.z + c.spread * unit(random)});
    for (int i = 0; i < 60; ++i) {
      Vector3 direction = {unit(random), unit(random), unit(random)};
      vec_normalize(direction);
      const float reach = 0.00001f * (0.8f + 0.4f * float(i % 5) / 4.0f);
      points.push_back({c.centre.x + reach * direction.x, c.centre.y + reach * direction.y,
                        c.centre.z + reach * direction.z});
    }
    points.push_back({c.centre.x + 1.0f, c.centre.y, c.centre.z});
    points.push_back({c.centre.x, c.centre.y + 1.0f, c.centre.z});
    const int count = static_cast<int>(points.size());
    std::vector<Tri> tris;
    for (int f = 0; f < 400; ++f)
      tris.push_back({int(random() % count), int(random() % count), int(random() % count)});
    SCOPED_TRACE(c.spread);
    EXPECT_GT(expect_welding_equals_the_scan(points, tris), 100);
  }
}

// The welding grid is kept between meshes: a smaller mesh after a larger one, and a mesh with no
// weldable vertex at all, must see nothing of the one before.
TEST(MeshNormals, WeldingAfterALargerMeshSeesNothingOfIt) {
  const struct { int pairs, faces; } cases[] = {{400, 1200}, {20, 60}, {300, 50}, {0, 3}};
  unsigned seed = 11;
  for (const auto& c : cases) {
    std::vector<Vector3> points;
    std::vector<Tri> tris;
    make_weld_case(c.pairs, c.faces, seed++, &points, &tris);
    SCOPED_TRACE(points.size());
    expect_welding_equals_the_scan(points, tris);
  }
}

}  // namespace
