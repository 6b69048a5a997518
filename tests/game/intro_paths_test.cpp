// The logo's tube sweep: vertex and face counts per face group for small paths and for the whole
// mark, every tube a closed surface (each edge used once in each direction), doubled points
// dropped before the sweep, and the radii of the closed frames.
#include "game/intro/intro_paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <utility>
#include <vector>

namespace {

struct GroupCount {
  int32_t vertices = 0, faces = 0;
};

// Faces and the vertices they use, per group.
std::map<int, GroupCount> count_groups(const MeshObject& mesh) {
  std::map<int, GroupCount> counts;
  std::map<int, std::vector<bool>> used;
  for (int32_t f = 0; f < mesh.face_count; ++f) {
    const MeshFace& face = mesh.faces[f];
    ++counts[face.group].faces;
    std::vector<bool>& seen = used[face.group];
    seen.resize(mesh.vertex_count);
    for (int32_t index : face.indices) {
      if (!seen[index]) ++counts[face.group].vertices;
      seen[index] = true;
    }
  }
  return counts;
}

// Directed edges that do not have exactly one partner running the other way: zero for a closed,
// consistently wound surface.
int32_t unmatched_edges(const MeshObject& mesh) {
  std::map<std::pair<int32_t, int32_t>, int32_t> edges;
  for (int32_t f = 0; f < mesh.face_count; ++f) {
    const int32_t* k = mesh.faces[f].indices;
    for (int c = 0; c < 3; ++c) ++edges[{k[c], k[(c + 1) % 3]}];
  }
  int32_t unmatched = 0;
  for (const auto& [edge, count] : edges) {
    auto back = edges.find({edge.second, edge.first});
    if (count != 1 || back == edges.end() || back->second != 1) ++unmatched;
  }
  return unmatched;
}

void free_mesh(MeshObject* mesh) {
  mesh_destroy(*mesh);
  delete mesh;
}

class TubeMeshTest : public ::testing::Test {
 protected:
  void SetUp() override { intro_free_logo_paths(); }
  void TearDown() override { intro_free_logo_paths(); }

  static void add_path(std::initializer_list<std::pair<float, float>> points) {
    LogoPath* path = intro_new_path();
    for (const auto& [x, y] : points) intro_add_path_point(path, x, y, 0.0f);
  }
};

TEST_F(TubeMeshTest, SmallPathsGiveTheirRingsAndCapsAsClosedSurfaces) {
  struct Case {
    const char* name;
    std::vector<std::pair<float, float>> points;
    int32_t vertices, faces;
  } cases[] = {
      // Two segments: three body rings, three rings and an apex per cap.
      {"two segments", {{0, 0}, {0.3f, 0}, {0.3f, 0.3f}}, 8 * (3 + 6) + 2, 16 * 3 + 96},
      {"bar", {{-0.5f, 0}, {0.5f, 0}}, 66, 128},
      // A doubled point is dropped: three body rings again.
      {"doubled corner", {{0, 0}, {0.3f, 0}, {0.3f, 0}, {0.3f, 0.3f}}, 74, 144},
      // Closed: the repeat of the first point is dropped, one ring per corner.
      {"pentagon",
       {{0, 0.5f}, {0.48f, 0.15f}, {0.29f, -0.4f}, {-0.29f, -0.4f}, {-0.48f, 0.15f}, {0, 0.5f}},
       40,
       80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    intro_free_logo_paths();
    LogoPath* path = intro_new_path();
    for (const auto& [x, y] : c.points) intro_add_path_point(path, x, y, 0.0f);
    MeshObject* mesh = intro_build_tube_mesh(0.05f);
    EXPECT_EQ(mesh->vertex_count, c.vertices);
    EXPECT_EQ(mesh->face_count, c.faces);
    EXPECT_EQ(unmatched_edges(*mesh), 0);
    // The sweep leaves the path in place with no points.
    EXPECT_EQ(intro_logo_paths.count, 1);
    EXPECT_EQ(intro_logo_paths.head->points.count, 0);
    free_mesh(mesh);
  }
}

TEST_F(TubeMeshTest, GroupsFollowThePathKindsAndTheFirstFrameIsThinner) {
  const std::initializer_list<std::pair<float, float>> square = {
      {-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}, {-0.5f, -0.5f}};
  add_path(square);                                           // first closed: group 1, radius 0.5 r
  for (int k = 0; k < 4; ++k) add_path({{0, 0}, {0.1f, 0}});  // paths 2 to 5: group 0
  add_path({{0, 0}, {0.2f, 0}});                              // path 6, open: group 2
  add_path(square);  // second closed: group 2, radius 0.7 r
  MeshObject* mesh = intro_build_tube_mesh(0.1f);
  std::map<int, GroupCount> groups = count_groups(*mesh);
  EXPECT_EQ(groups[1].faces, 64);
  EXPECT_EQ(groups[0].faces, 4 * 128);
  EXPECT_EQ(groups[2].faces, 128 + 64);
  EXPECT_EQ(unmatched_edges(*mesh), 0);
  // Ring vertex 2 of each corner lies straight above the corner, at the tube's radius.
  EXPECT_NEAR(mesh->vertices[2].position.z, 0.05f, 1e-5f);
  const int32_t second_frame = mesh->vertex_count - 32;
  EXPECT_NEAR(mesh->vertices[second_frame + 2].position.z, 0.07f, 1e-5f);
  free_mesh(mesh);
}

TEST_F(TubeMeshTest, TheWholeMarkHasItsCountsPerGroupAndIsClosed) {
  intro_build_logo_paths();
  ASSERT_EQ(intro_logo_paths.count, 8);
  const int32_t expected_points[8] = {6, 19, 19, 19, 2, 60, 36, 18};
  int k = 0;
  for (LogoPath* path = intro_logo_paths.head; path; path = path->next, ++k) {
    EXPECT_EQ(path->points.count, expected_points[k]) << "path " << k + 1;
    EXPECT_EQ(path->closed, k == 0 ? 1 : 0) << "path " << k + 1;
    for (LogoPoint* p = path->points.head; p; p = p->next) {
      EXPECT_EQ(p->z, 0.0f);
      EXPECT_LE(std::fabs(p->x), 1.35f);
      EXPECT_LE(std::fabs(p->y), 0.85f);
    }
  }
  MeshObject* mesh = intro_build_tube_mesh(0.05f);
  EXPECT_EQ(mesh->vertex_count, 1750);
  EXPECT_EQ(mesh->face_count, 3472);
  std::map<int, GroupCount> groups = count_groups(*mesh);
  EXPECT_EQ(groups.size(), 3u);
  // The frame; the three letter runs (18 points each once the doubled point goes) and the bar;
  // the arcs.
  EXPECT_EQ(groups[1].vertices, 40);
  EXPECT_EQ(groups[1].faces, 80);
  EXPECT_EQ(groups[0].vertices, 3 * 194 + 66);
  EXPECT_EQ(groups[0].faces, 3 * 384 + 128);
  EXPECT_EQ(groups[2].vertices, 530 + 338 + 194);
  EXPECT_EQ(groups[2].faces, 1056 + 672 + 384);
  EXPECT_EQ(unmatched_edges(*mesh), 0);
  for (int32_t v = 0; v < mesh->vertex_count; ++v) {
    const Vector3& n = mesh->vertices[v].normal;
    EXPECT_NEAR(std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z), 1.0f, 1e-3f) << "vertex " << v;
  }
  free_mesh(mesh);
  // A second set-up reads the table afresh instead of adding to what the first left.
  intro_build_logo_paths();
  EXPECT_EQ(intro_logo_paths.count, 8);
}

TEST_F(TubeMeshTest, PathsTooShortToSweepAreSkipped) {
  add_path({{0.2f, 0.2f}});
  add_path({{0, 0}, {0, 0}});  // collapses into one point
  add_path({{0, 0}, {0.3f, 0}});
  MeshObject* mesh = intro_build_tube_mesh(0.05f);
  EXPECT_EQ(mesh->vertex_count, 66);
  EXPECT_EQ(mesh->face_count, 128);
  EXPECT_EQ(unmatched_edges(*mesh), 0);
  free_mesh(mesh);
}

}  // namespace
