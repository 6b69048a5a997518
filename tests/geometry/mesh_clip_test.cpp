// Clipping meshes by planes: triangles dropped, kept or split with their winding and interpolated
// attributes, a cut cube left closed but for its cut, and the tile rectangle clip.
#include "geometry/internal/mesh_clip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "geometry/geometry.h"

namespace {

// Ties each attribute to its corner so a clipped value can be predicted: the texture coordinates
// equal x and y, and red equals the corner's number. The caller must call mesh_destroy on the
// result.
MeshObject triangle(Vector3 a, Vector3 b, Vector3 c) {
  MeshObject mesh{};
  mesh_construct(mesh);
  mesh_allocate(mesh, 3, 1);
  const Vector3 p[3] = {a, b, c};
  for (int k = 0; k < 3; ++k) {
    mesh.vertices[k].position = p[k];
    mesh.vertices[k].colour[0] = float(k);  // red 0, 1, 2 along the corners
    mesh.vertices[k].normal = {0, 0, 1};
    mesh.faces[0].indices[k] = k;
    mesh.faces[0].corner_uv[k][0] = p[k].x;
    mesh.faces[0].corner_uv[k][1] = p[k].y;
  }
  mesh.faces[0].texture = 4;
  mesh.faces[0].group = 2;
  return mesh;
}

// Half the length of the cross product of the two edges from corner 0. For (0,0,0), (2,0,0),
// (0,2,0) the cross product is (0,0,-4), so the area is 2.
double face_area(const MeshObject& m, const MeshFace& f) {
  Vector3 cross =
      vec_cross(vec_minus(m.vertices[f.indices[2]].position, m.vertices[f.indices[0]].position),
                vec_minus(m.vertices[f.indices[1]].position, m.vertices[f.indices[0]].position));
  return vec_length(cross) / 2.0;
}

// Signed: positive when the face winds as the source triangles (normal along -z here).
double facing(const MeshObject& m, const MeshFace& f) {
  Vector3 cross =
      vec_cross(vec_minus(m.vertices[f.indices[2]].position, m.vertices[f.indices[0]].position),
                vec_minus(m.vertices[f.indices[1]].position, m.vertices[f.indices[0]].position));
  return -cross.z;
}

// A corner exactly on the plane counts for neither side: it neither splits a triangle that is
// otherwise behind nor saves one that is otherwise in front. A split there would add zero-area
// faces.
TEST(MeshClip, WholeDroppedAndOnPlaneTriangles) {
  struct Case {
    const char* what;
    Vector3 a, b, c;
    int faces;
  } cases[] = {
      {"all behind", {-3, 0, 0}, {-2, 1, 0}, {-2, 0, 0}, 1},
      {"all in front", {2, 0, 0}, {3, 1, 0}, {3, 0, 0}, 0},
      {"corner on the plane, others behind", {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, 1},
      {"two in front, third on the plane", {1, 0, 0}, {2, 1, 0}, {2, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MeshObject mesh = triangle(c.a, c.b, c.c);
    MeshObject out{};
    mesh_clip_plane(out, mesh, 1, 0, 0, -1);  // keeps x <= 1
    EXPECT_EQ(out.face_count, c.faces);
    if (c.faces == 1) {
      EXPECT_EQ(out.vertex_count, 3);
      EXPECT_EQ(out.faces[0].texture, 4);
      EXPECT_EQ(out.faces[0].group, 2);
      // Corner 1 must still carry the coordinates of b, so a triangle kept whole keeps its corner
      // order.
      EXPECT_EQ(out.faces[0].corner_uv[1][0], c.b.x);
    }
    mesh_destroy(out);
    mesh_destroy(mesh);
  }
}

TEST(MeshClip, SplitKeepsWindingAndInterpolates) {
  // The plane x = 1 cuts off the corner (2,0,0) and leaves the quad (0,0), (1,0), (1,1), (0,2).
  // Its area is 2 - 0.5 = 1.5, in two faces that share both new vertices.
  MeshObject mesh = triangle({0, 0, 0}, {2, 0, 0}, {0, 2, 0});
  MeshObject out{};
  mesh_clip_plane(out, mesh, 1, 0, 0, -1);
  ASSERT_EQ(out.face_count, 2);
  ASSERT_EQ(out.vertex_count, 4);  // two kept corners and two new vertices
  // Looks vertices up by position, so the test does not depend on their output order. Exact float
  // keys work because both cuts fall at the midpoint of an edge, and the assertion below keeps
  // operator[] from inserting a missing key as vertex 0.
  std::map<std::pair<float, float>, int> at;
  for (int v = 0; v < 4; ++v) at[{out.vertices[v].position.x, out.vertices[v].position.y}] = v;
  ASSERT_TRUE(at.count({1.0f, 0.0f}) && at.count({1.0f, 1.0f}));
  const MeshVertex& on_base = out.vertices[at[{1.0f, 0.0f}]];
  const MeshVertex& on_slope = out.vertices[at[{1.0f, 1.0f}]];
  EXPECT_FLOAT_EQ(on_base.colour[0], 0.5f);   // halfway from red 1 to red 0
  EXPECT_FLOAT_EQ(on_slope.colour[0], 1.5f);  // halfway from red 1 to red 2
  EXPECT_FLOAT_EQ(on_slope.normal.z, 1.0f);
  double area = 0;
  for (int f = 0; f < 2; ++f) {
    EXPECT_GT(facing(out, out.faces[f]), 0.0);
    area += face_area(out, out.faces[f]);
    for (int k = 0; k < 3; ++k) {  // corner coordinates follow the positions here
      const Vector3& p = out.vertices[out.faces[f].indices[k]].position;
      EXPECT_NEAR(out.faces[f].corner_uv[k][0], p.x, 1e-6f);
      EXPECT_NEAR(out.faces[f].corner_uv[k][1], p.y, 1e-6f);
    }
  }
  EXPECT_NEAR(area, 1.5, 1e-6);
  mesh_destroy(out);

  MeshObject lone{};
  // Negating both the normal and the offset keeps the other side of the same plane. One corner
  // remains with two cut points, (1,0) and (1,1), so the area is 1 * 1 / 2 = 0.5.
  mesh_clip_plane(lone, mesh, -1, 0, 0, 1);  // keeps x >= 1: only the corner (2, 0, 0)
  ASSERT_EQ(lone.face_count, 1);
  EXPECT_EQ(lone.vertex_count, 3);
  EXPECT_NEAR(face_area(lone, lone.faces[0]), 0.5, 1e-6);
  EXPECT_GT(facing(lone, lone.faces[0]), 0.0);
  mesh_destroy(lone);
  mesh_destroy(mesh);
}

// Every edge of a closed surface is used once in each direction; a cut cube is closed but for
// its cut face, so its boundary edges all lie in the cutting plane.
TEST(MeshClip, CubeCutByAPlaneKeepsItsShapeOnTheKeptSide) {
  MeshObject cube{};
  mesh_construct(cube);
  mesh_make_box(cube, 2, 2, 2);
  MeshObject out{};
  // The cut height is z = 0.25 - 0.3x - 0.2y, which runs from -0.25 to 0.75 over the cube. The
  // plane therefore crosses all four upright sides, removes the whole top and leaves the bottom
  // untouched.
  mesh_clip_plane(out, cube, 0.3f, 0.2f, 1.0f, -0.25f);
  double surface_area = 0;
  for (int v = 0; v < out.vertex_count; ++v) {
    const Vector3& p = out.vertices[v].position;
    EXPECT_LE(0.3f * p.x + 0.2f * p.y + p.z - 0.25f, 1e-5f);
    EXPECT_LE(std::fabs(p.x), 1.00001f);
  }
  std::map<std::tuple<int, int, int, int, int, int>, int> edges;
  // Keys an edge by its end positions rather than its vertex indices, because neighbouring faces
  // may hold separate vertices at the same place. Rounding to 1e-4 absorbs small differences
  // between cuts of the same edge.
  auto key = [&](int a, int b) {
    const Vector3& p = out.vertices[a].position;
    const Vector3& q = out.vertices[b].position;
    auto r = [](float x) { return int(std::lround(x * 1e4)); };
    return std::make_tuple(r(p.x), r(p.y), r(p.z), r(q.x), r(q.y), r(q.z));
  };
  for (int f = 0; f < out.face_count; ++f) {
    const MeshFace& face = out.faces[f];
    surface_area += face_area(out, face);
    for (int k = 0; k < 3; ++k) ++edges[key(face.indices[k], face.indices[(k + 1) % 3])];
  }
  for (const auto& [edge, count] : edges) {
    auto [x0, y0, z0, x1, y1, z1] = edge;
    auto reversed = std::make_tuple(x1, y1, z1, x0, y0, z0);
    // The plane equation times 100000, in the rounded units: 0.3x + 0.2y + z = 0.25 becomes 3x +
    // 2y + 10z = 25000. Rounding shifts the sum by at most 7.5, well inside the 200 allowed. Both
    // ends must lie in the plane for an edge to be excused.
    bool in_plane = std::abs(3 * x0 + 2 * y0 + 10 * z0 - 25000) < 200 &&
                    std::abs(3 * x1 + 2 * y1 + 10 * z1 - 25000) < 200;
    if (!in_plane) {
      EXPECT_EQ(edges.count(reversed) ? edges.at(reversed) : 0, count)
          << x0 << " " << y0 << " " << z0 << " -> " << x1 << " " << y1 << " " << z1;
    }
  }
  EXPECT_GT(out.face_count, 6);
  EXPECT_GT(surface_area, 0.0);
  mesh_destroy(out);
  mesh_destroy(cube);
}

// A flat grid of unit squares over -100..600 in x and y, two triangles each.
MeshObject grid() {
  // Fourteen cells of 50 run from -100 to 600. The tile edge at 0 falls on a grid line, while 256
  // lies between the lines at 250 and 300, so the clip meets both whole and split triangles.
  const int cells = 14;
  const float step = 50.0f, origin = -100.0f;
  MeshObject mesh{};
  mesh_construct(mesh);
  mesh_allocate(mesh, (cells + 1) * (cells + 1), cells * cells * 2);
  for (int y = 0; y <= cells; ++y) {
    for (int x = 0; x <= cells; ++x) {
      mesh.vertices[y * (cells + 1) + x].position = {origin + step * x, origin + step * y, 5};
    }
  }
  int f = 0;
  for (int y = 0; y < cells; ++y) {
    for (int x = 0; x < cells; ++x) {
      int a = y * (cells + 1) + x, b = a + 1, c = a + cells + 1, d = c + 1;
      // Both triangles share the diagonal a-d and wind the same way. In the first cell a, b, c, d
      // are 0, 1, 15, 16.
      const int tris[2][3] = {{a, b, d}, {a, d, c}};
      for (const auto& t : tris) {
        for (int k = 0; k < 3; ++k) {
          mesh.faces[f].indices[k] = t[k];
          mesh.faces[f].corner_uv[k][0] = mesh.vertices[t[k]].position.x / 256.0f;
        }
        mesh.faces[f].texture = 99;
        ++f;
      }
    }
  }
  return mesh;
}

TEST(MeshClip, RectangleKeepsTheTileAreaWithItsTextureAndShift) {
  MeshObject mesh = grid();
  MeshObject tile{};
  // Takes the rectangle's low and high corners, the texture for the kept faces, and the shifts
  // subtracted from u and v.
  mesh_clip_rect(tile, mesh, 0, 0, 256, 256, 7, 0.5f, 0.25f);
  double area = 0;
  for (int v = 0; v < tile.vertex_count; ++v) {
    const Vector3& p = tile.vertices[v].position;
    bool used = false;
    for (int f = 0; f < tile.face_count && !used; ++f) {
      for (int k = 0; k < 3; ++k) used = used || tile.faces[f].indices[k] == v;
    }
    // Only vertices that a face uses have to lie inside the rectangle.
    if (!used) continue;
    EXPECT_GE(p.x, -1e-3f);
    EXPECT_LE(p.x, 256.001f);
    EXPECT_GE(p.y, -1e-3f);
    EXPECT_LE(p.y, 256.001f);
  }
  for (int f = 0; f < tile.face_count; ++f) {
    const MeshFace& face = tile.faces[f];
    EXPECT_EQ(face.texture, 7);
    area += face_area(tile, face);
    for (int k = 0; k < 3; ++k) {
      float x = tile.vertices[face.indices[k]].position.x;
      // At x = 128 this expects 0.5 - 0.5 = 0. The grid leaves v unset, and the next check expects
      // 0 - 0.25.
      EXPECT_NEAR(face.corner_uv[k][0], x / 256.0f - 0.5f, 1e-5f);
      EXPECT_NEAR(face.corner_uv[k][1], -0.25f, 1e-6f);
    }
  }
  // A lost or doubled piece would change this sum, which the bounds checks above could not notice.
  EXPECT_NEAR(area, 256.0 * 256.0, 0.05);
  EXPECT_EQ(mesh.faces[0].texture, 99);  // the source is left alone
  mesh_destroy(tile);

  MeshObject empty{};
  // The grid ends at 600, so nothing reaches this rectangle, and no vertices may remain either.
  mesh_clip_rect(empty, mesh, 1000, 1000, 1256, 1256, 7, 0, 0);
  EXPECT_EQ(empty.face_count, 0);
  EXPECT_EQ(empty.vertex_count, 0);
  mesh_destroy(empty);
  mesh_destroy(mesh);
}

}  // namespace
