// The painting presets on a tiny mesh: the directional shade's range for plain and marked
// vertices, the marks it takes from the faces, and the white and grey presets.
#include "table/scene/internal/scene_shading.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

// Two triangles sharing vertex 0; vertex normals set by hand, the second face marked.
struct ShadingMesh {
  MeshObject mesh = {};
  ShadingMesh() {
    mesh_construct(mesh);
    mesh_allocate(mesh, 5, 2);
    const int corners[2][3] = {{0, 1, 2}, {0, 3, 4}};
    for (int f = 0; f < 2; f++) {
      for (int k = 0; k < 3; k++) mesh.faces[f].indices[k] = corners[f][k];
      mesh.faces[f].colour[0] = 0.5f;
    }
    mesh.faces[1].face_short = 1;
    mesh_link_faces(mesh);
  }
  ~ShadingMesh() { mesh_destroy(mesh); }
  const float* colour(int v) const { return mesh.vertices[v].colour; }
};

struct ShadingTest : ::testing::Test {
  ShadingTest() {
    scene_table_colour[0] = 0.5f;
    scene_table_colour[1] = 0.25f;
    scene_table_colour[2] = 1.0f;
    scene_table_colour[3] = 1.0f;
    scene_light_x = -3.0f;  // a light direction of any length
    scene_light_y = 4.0f;
  }
};

TEST_F(ShadingTest, DirectionalShadeRangesFromAFifthToSixFifthsOfTheTableColour) {
  ShadingMesh m;
  const float s = 0.70710678f;
  m.mesh.vertices[0].normal = {-0.6f, 0.8f, 0.0f};   // along the light; marked by face 1
  m.mesh.vertices[1].normal = {-0.3f, 0.4f, -5.0f};  // along the light, tilted: only x, y count
  m.mesh.vertices[2].normal = {0.6f, -0.8f, 0.0f};   // facing away
  m.mesh.vertices[3].normal = {0.8f, 0.6f, 0.0f};    // across: marked, darkest grey
  m.mesh.vertices[4].normal = {-0.6f * s - 0.8f * s, 0.8f * s - 0.6f * s, 0};  // 45 degrees off
  scene_shade_vertex_colours(m.mesh);
  const struct {
    int vertex;
    float r, g, b;
  } cases[] = {
      {0, 0.3f, 0.3f, 0.3f},   // marked: 0.2 q + 0.1 with q = 1
      {1, 0.6f, 0.3f, 1.2f},   // 1.2 x the colour
      {2, 0.1f, 0.05f, 0.2f},  // 0.2 x the colour
      {3, 0.1f, 0.1f, 0.1f},   // marked, q = 0
      {4, 0.2f, 0.2f, 0.2f},   // marked: q = 0.5
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.vertex);
    EXPECT_NEAR(m.colour(c.vertex)[0], c.r, 1e-5);
    EXPECT_NEAR(m.colour(c.vertex)[1], c.g, 1e-5);
    EXPECT_NEAR(m.colour(c.vertex)[2], c.b, 1e-5);
    EXPECT_EQ(m.colour(c.vertex)[3], 0.0f);
  }
  for (int f = 0; f < 2; f++) EXPECT_EQ(m.mesh.faces[f].colour[0], 1.0f);
  // Vertex 0 is shared: the last face using it gives its mark.
  EXPECT_EQ(m.mesh.vertices[0].group_mark, 1);
  EXPECT_EQ(m.mesh.vertices[1].group_mark, 0);
}

TEST_F(ShadingTest, VerticalNormalCountsAsFacingAway) {
  ShadingMesh m;
  m.mesh.vertices[1].normal = {0, 0, -1};
  scene_shade_vertex_colours(m.mesh);
  EXPECT_FLOAT_EQ(m.colour(1)[0], 0.1f);
  EXPECT_FLOAT_EQ(m.colour(1)[2], 0.2f);
}

TEST_F(ShadingTest, WhiteAndGreyPresetsOverwriteEveryColour) {
  ShadingMesh m;
  scene_shade_vertex_colours(m.mesh);
  using Preset = void (*)(MeshObject&);
  for (auto [preset, value] : {std::pair<Preset, float>{scene_set_vertex_colours_grey, 0.85f},
                               std::pair<Preset, float>{scene_set_vertex_colours_white, 1.0f}}) {
    preset(m.mesh);
    for (int v = 0; v < m.mesh.vertex_count; v++) {
      for (int k = 0; k < 3; k++) EXPECT_EQ(m.colour(v)[k], value);
      EXPECT_EQ(m.colour(v)[3], 1.0f);
    }
    for (int f = 0; f < m.mesh.face_count; f++) {
      for (int k = 0; k < 3; k++) EXPECT_EQ(m.mesh.faces[f].colour[k], value);
      EXPECT_EQ(m.mesh.faces[f].colour[3], 1.0f);
    }
  }
}

}  // namespace
