// Shadow volumes of receiver triangles: the three planes through the light, the distinct planes
// collected from a tree, the splitting of caster triangles (whole, cut, grazed, cut near an end,
// a vertex at the tolerance, full arrays) and the centre test.
#include "geometry/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/internal/list.h"

namespace {

// A receiver triangle in the plane z = 0, (-1, -1), (0, 1), (1, -1), for a light at (0, 0, 10).
struct Receiver {
  MeshObject mesh;
  Receiver() {
    mesh_construct(mesh);
    mesh_allocate(mesh, 3, 1);
    const Vector3 corners[3] = {{-1, -1, 0}, {0, 1, 0}, {1, -1, 0}};
    for (int k = 0; k < 3; ++k) mesh.vertices[k].transformed_position = corners[k];
    mesh.faces[0].indices[0] = 0;
    mesh.faces[0].indices[1] = 1;
    mesh.faces[0].indices[2] = 2;
  }
  ~Receiver() { mesh_destroy(mesh); }
};

// A workspace over vertices the test places, with room for `room` more made by splitting.
struct Work {
  std::vector<MeshVertex> vertices;
  std::vector<ShadowTriangle> triangles;
  ShadowWorkspace w;
  Work(const std::vector<Vector3>& points, int room, int triangle_room) {
    vertices.resize(points.size() + static_cast<size_t>(room));
    for (size_t i = 0; i < points.size(); ++i) {
      vertices[i] = MeshVertex{};
      vertices[i].position = vertices[i].transformed_position = points[i];
    }
    triangles.resize(static_cast<size_t>(triangle_room));
    lib3d_init_shadow_workspace(w);
    w.work_vertices = vertices.data();
    w.work_vertex_count = static_cast<int32_t>(points.size());
    w.work_vertex_capacity = static_cast<int32_t>(vertices.size());
    w.work_triangle_capacity = triangle_room;
  }
  ~Work() {
    list_clear_quads(w.planes);
    bsp_free_shadow_tree(w.root);
  }
  void add_triangle(int32_t a, int32_t b, int32_t c, int at) {
    ShadowTriangle& t = triangles[static_cast<size_t>(at)];
    t.vertices[0] = a;
    t.vertices[1] = b;
    t.vertices[2] = c;
    t.inside = 0;
    for (int k = 0; k < 3; ++k) t.corners[k] = &vertices[static_cast<size_t>(t.vertices[k])];
  }
  void one_plane(float a, float b, float c, float d) { list_append_quad(w.planes, a, b, c, d); }
  int32_t split(int32_t count) { return bsp_split_triangles(w, 0, triangles.data(), count, -1.0f); }
};

TEST(ShadowVolume, PlanesPassThroughTheLightAndTheEdgesAndEnclosePointsUnderTheTriangle) {
  Receiver r;
  ShadowBspNode* root = nullptr;
  bsp_build_triangle_volume(&root, r.mesh, 0, 0, 0, 10);
  ASSERT_NE(root, nullptr);
  const ShadowBspNode* node = root;
  const Vector3 light = {0, 0, 10};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    ASSERT_EQ(node->kind, SHADOW_BSP_SPLIT);
    ASSERT_NE(node->front, nullptr);
    EXPECT_EQ(node->front->kind, SHADOW_BSP_OUTSIDE);
    const PlaneEquation& p = node->plane;
    EXPECT_NEAR(std::sqrt(p.a * p.a + p.b * p.b + p.c * p.c), 1.0f, 1e-6f);
    // The light and both ends of edge k lie on the plane.
    for (const Vector3& q : {light, r.mesh.vertices[k].transformed_position,
                             r.mesh.vertices[(k + 1) % 3].transformed_position})
      EXPECT_NEAR(p.a * q.x + p.b * q.y + p.c * q.z + p.d, 0.0f, 1e-5f);
    node = node->back;
  }
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->kind, SHADOW_BSP_INSIDE);

  struct Case {
    Vector3 point;
    bool inside;
  } cases[] = {{{0, 0, 5}, true},         // between the light and the triangle
               {{0, -0.5f, -5}, true},    // beyond it, still in the light's cone
               {{3, 0, 0}, false},        // beside the triangle
               {{0.5f, 0.9f, 0}, false},  // beside the tip
               {{0, -2, 0}, false}};
  for (const Case& c : cases) {
    MeshVertex v = {};
    v.transformed_position = c.point;
    ShadowTriangle t = {{0, 0, 0}, 0, {&v, &v, &v}};
    EXPECT_EQ(bsp_triangle_in_volume(root, t), c.inside)
        << c.point.x << ", " << c.point.y << ", " << c.point.z;
  }
  MeshVertex v = {};
  ShadowTriangle t = {{0, 0, 0}, 0, {&v, &v, &v}};
  EXPECT_FALSE(bsp_triangle_in_volume(nullptr, t)) << "no tree holds nothing";
  bsp_free_shadow_tree(root);

  r.mesh.faces[0].indices[2] = 7;
  bsp_build_triangle_volume(&root, r.mesh, 0, 0, 0, 10);
  EXPECT_EQ(root, nullptr) << "a face naming a missing vertex gets no tree";
}

TEST(ShadowVolume, CollectingPlanesKeepsEachPlaneOnceInPreOrderEvenFacingTheOtherWay) {
  auto split = [](float a, float b, float c, float d) {
    return new ShadowBspNode{nullptr, nullptr, {a, b, c, d}, SHADOW_BSP_SPLIT};
  };
  // Root x = 1 (scaled by 2, so it is normalised on the way in), front: the same plane facing
  // the other way, back: y = 0 with a front child x = 1 again, a nearly equal d, and z = 3.
  ShadowBspNode* root = split(2, 0, 0, -2);
  root->front = split(-1, 0, 0, 1);
  root->back = split(0, 1, 0, 0);
  root->back->front = split(1, 0, 0, -1.000001f);
  root->back->back = split(0, 0, 1, -3);
  root->front->front = new ShadowBspNode{nullptr, nullptr, {}, SHADOW_BSP_OUTSIDE};
  Work work({}, 0, 0);
  bsp_collect_planes(work.w, root);
  ASSERT_EQ(work.w.planes.count, 3);
  const float expected[3][4] = {{1, 0, 0, -1}, {0, 1, 0, 0}, {0, 0, 1, -3}};
  for (int i = 0; i < 3; ++i) {
    const QuadNode* q = list_quad_at(i, work.w.planes);
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(q->plane[k], expected[i][k]) << i << " " << k;
  }
  bsp_free_shadow_tree(root);
}

TEST(ShadowVolume, SplittingKeepsWholeCutsAndGrazesAsTheTolerancesSay) {
  // One plane x = 0; positive side x > 0. Each case a single triangle.
  struct Case {
    const char* name;
    std::vector<Vector3> corners;
    int pieces;
    int made;  // work vertices made
  } cases[] = {
      {"wholly on the negative side", {{-2, 0, 0}, {-1, 1, 0}, {-1, -1, 0}}, 1, 0},
      {"wholly on the positive side", {{2, 0, 0}, {1, 1, 0}, {1, -1, 0}}, 1, 0},
      {"crossing: one vertex out", {{1, 0, 0}, {-1, 1, 0}, {-1, -1, 0}}, 3, 2},
      {"crossing: two vertices out", {{-1, 0, 0}, {1, 1, 0}, {1, -1, 0}}, 3, 2},
      {"grazing the lone vertex's end", {{0.005f, 0, 0}, {-1, 1, 0}, {-1, -1, 0}}, 1, 0},
      {"grazing the far ends", {{-1, 0, 0}, {0.005f, 1, 0}, {0.005f, -1, 0}}, 1, 0},
      // Cut at t = 0.0005 of one edge and 0.5 of the other: D is X itself.
      {"cut near an end reuses it", {{0.001f, 0, 0}, {-1.999f, 1, 0}, {-0.001f, -1, 0}}, 3, 1},
      {"vertex exactly at the tolerance", {{-0.00001f, 0, 0}, {1, 1, 0}, {1, -1, 0}}, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Work work(c.corners, 4, 4);
    work.one_plane(1, 0, 0, 0);
    work.add_triangle(0, 1, 2, 0);
    EXPECT_EQ(work.split(1), c.pieces);
    EXPECT_EQ(work.w.work_vertex_count, 3 + c.made);
    EXPECT_FALSE(work.w.limit_reached);
    // The pieces cover the triangle: their signed areas in the xy plane add up to its own.
    auto area = [](const Vector3& a, const Vector3& b, const Vector3& d) {
      return 0.5f * ((b.x - a.x) * (d.y - a.y) - (d.x - a.x) * (b.y - a.y));
    };
    float total = 0;
    for (int i = 0; i < c.pieces; ++i) {
      const ShadowTriangle& t = work.triangles[static_cast<size_t>(i)];
      total += area(t.corners[0]->transformed_position, t.corners[1]->transformed_position,
                    t.corners[2]->transformed_position);
    }
    EXPECT_NEAR(total, area(c.corners[0], c.corners[1], c.corners[2]), 1e-4f);
    // No piece straddles the plane by more than the tolerance.
    for (int i = 0; i < c.pieces; ++i) {
      const ShadowTriangle& t = work.triangles[static_cast<size_t>(i)];
      bool positive = false, negative = false;
      for (const MeshVertex* v : t.corners) {
        positive |= v->transformed_position.x > 0.0011f;
        negative |= v->transformed_position.x < -0.0011f;
      }
      if (c.pieces == 3) {
        EXPECT_FALSE(positive && negative) << "piece " << i;
      }
    }
  }
}

TEST(ShadowVolume, ACutKeepsTheWindingAndPlacesNewVerticesOnThePlane) {
  Work work({{1, 0, 0}, {-1, 1, 0}, {-1, -1, 0}}, 4, 4);
  work.one_plane(1, 0, 0, 0);
  work.add_triangle(0, 1, 2, 0);
  ASSERT_EQ(work.split(1), 3);
  // X = 0, D on X->Y at (0, 0.5), E on X->Z at (0, -0.5): (X, D, E), (E, D, Y), (E, Y, Z).
  const int32_t expected[3][3] = {{0, 3, 4}, {4, 3, 1}, {4, 1, 2}};
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(work.triangles[i].vertices[k], expected[i][k]);
  EXPECT_FLOAT_EQ(work.vertices[3].transformed_position.y, 0.5f);
  EXPECT_FLOAT_EQ(work.vertices[4].transformed_position.y, -0.5f);
  for (int v : {3, 4}) {
    EXPECT_NEAR(work.vertices[v].transformed_position.x, 0.0f, 1e-6f);
    EXPECT_EQ(work.vertices[v].position.x, work.vertices[v].transformed_position.x);
    EXPECT_EQ(work.vertices[v].mark, 0);
  }
}

TEST(ShadowVolume, PiecesMadeByOnePlaneAreSplitByTheNext) {
  // Planes x = 0 and y = 0 cut a triangle around the origin into pieces in all four quadrants.
  Work work({{-1, -1, 0}, {2, -1, 0}, {-1, 2, 0}}, 16, 16);
  work.one_plane(1, 0, 0, 0);
  work.one_plane(0, 1, 0, 0);
  work.add_triangle(0, 1, 2, 0);
  const int32_t count = work.split(1);
  EXPECT_GT(count, 3);
  for (int i = 0; i < count; ++i) {
    bool xs[2] = {}, ys[2] = {};
    for (const MeshVertex* v : work.triangles[i].corners) {
      xs[v->transformed_position.x > 1e-4f] |= std::fabs(v->transformed_position.x) > 1e-4f;
      ys[v->transformed_position.y > 1e-4f] |= std::fabs(v->transformed_position.y) > 1e-4f;
    }
    EXPECT_FALSE(xs[0] && xs[1]) << "piece " << i << " crosses x = 0";
    EXPECT_FALSE(ys[0] && ys[1]) << "piece " << i << " crosses y = 0";
  }
}

TEST(ShadowVolume, FullWorkArraysLeaveTheTriangleWholeAndSaySo) {
  struct Case {
    int vertex_room, triangle_room;
  } cases[] = {{0, 4}, {1, 4}, {2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vertex_room * 10 + c.triangle_room);
    Work work({{1, 0, 0}, {-1, 1, 0}, {-1, -1, 0}}, c.vertex_room, c.triangle_room);
    work.one_plane(1, 0, 0, 0);
    work.add_triangle(0, 1, 2, 0);
    EXPECT_EQ(work.split(1), 1);
    EXPECT_TRUE(work.w.limit_reached);
    EXPECT_LE(work.w.work_vertex_count, work.w.work_vertex_capacity);
  }
}

}  // namespace
