// Shadow-volume and edge-quad buffers on the null backend: the quads of a cube with their
// positions, normals, extrusion weights and indices; welded and unwelded cubes alike; the crease
// threshold and wound-the-same-way edges; a flat quad keeping nothing; the logo's edge quads of a
// tetrahedron and of an open mesh; refusal of a mesh naming a vertex it lacks.
#include "engine/internal/lib3d_shadow_volume.h"

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "platform/diagnostics_capture.h"
#include "tests/engine/shadow_fixture.h"

namespace {

using Key = std::tuple<float, float, float>;
Key key(const Vector3& v) { return {v.x, v.y, v.z}; }
Vector3 vec(const std::vector<float>& f) { return {f[0], f[1], f[2]}; }

// The cube of mesh_make_box with every quad's four corners stored apart: 24 vertices.
void make_unwelded_cube(MeshObject& out, const MeshObject& box) {
  mesh_construct(out);
  mesh_allocate(out, 3 * box.face_count, box.face_count);
  for (int32_t f = 0; f < box.face_count; ++f) {
    for (int k = 0; k < 3; ++k) {
      out.vertices[3 * f + k] = box.vertices[box.faces[f].indices[k]];
      out.faces[f].indices[k] = 3 * f + k;
    }
  }
  mesh_link_faces(out);
  mesh_compute_normals(out);
}

class ShadowVolumeTest : public ::testing::TestWithParam<bool>, public ShadowEngine {
 protected:
  void SetUp() override { open(D3D9_BACKEND_NULL, GetParam()); }
  void TearDown() override {
    lib3d_rbuf_destroy(buffer);
    lib3d_rbuf_destroy(intro_edge_buffer);
    lib3d_init_render_buffer(intro_edge_buffer);  // the next test's device, not this one's
    intro_logo_mesh = nullptr;
    mesh_destroy(mesh);
    close();
  }

  // Checks the quad layout of every edge against the mesh it came from: positions of the two
  // ends, F1's normal on the first pair and F2's on the second, where F1 is the face running from
  // the first end to the second, and the extrusion weights. Returns the edges by end positions.
  std::set<std::pair<Key, Key>> check_quads(const RenderBuffer& b, const MeshObject& m) {
    const std::vector<uint8_t> bytes = vertex_bytes(b);
    const std::vector<uint32_t> words = indices(b);
    std::set<std::pair<Key, Key>> edges;
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int k = 0; k < b.vertex_count / 4; ++k) {
      SCOPED_TRACE(k);
      Vector3 p[4], n[4];
      for (int c = 0; c < 4; ++c) {
        p[c] = vec(floats(bytes, b, 4 * k + c, 0, 3));
        n[c] = vec(floats(bytes, b, 4 * k + c, 12, 3));
        EXPECT_EQ(floats(bytes, b, 4 * k + c, 24, 2), (std::vector<float>{uv[c][0], uv[c][1]}));
      }
      EXPECT_EQ(key(p[0]), key(p[3]));
      EXPECT_EQ(key(p[1]), key(p[2]));
      EXPECT_EQ(key(n[0]), key(n[1]));
      EXPECT_EQ(key(n[2]), key(n[3]));
      // The faces on either side, found by position.
      for (int side = 0; side < 2; ++side) {
        const Key from = key(side == 0 ? p[0] : p[1]), to = key(side == 0 ? p[1] : p[0]);
        bool found = false;
        for (int32_t f = 0; f < m.face_count && !found; ++f) {
          for (int c = 0; c < 3 && !found; ++c) {
            found = key(m.vertices[m.faces[f].indices[c]].position) == from &&
                    key(m.vertices[m.faces[f].indices[(c + 1) % 3]].position) == to &&
                    key(m.faces[f].normal) == key(n[2 * side]);
          }
        }
        EXPECT_TRUE(found) << "no face with the normal of side " << side;
      }
      const uint32_t base = 4 * static_cast<uint32_t>(k);
      EXPECT_EQ(std::vector<uint32_t>(words.begin() + 6 * k, words.begin() + 6 * k + 6),
                (std::vector<uint32_t>{base, base + 1, base + 2, base, base + 2, base + 3}));
      if (GetParam()) {
        EXPECT_EQ(b.system_indices[6 * k + 4], base + 2);
      }
      edges.insert(std::minmax(key(p[0]), key(p[1])));
    }
    return edges;
  }

  MeshObject mesh = {};
  RenderBuffer buffer;
};

TEST_P(ShadowVolumeTest, ACubeKeepsItsTwelveEdgesAsQuadsWeldedOrNot) {
  mesh_construct(mesh);
  mesh_make_box(mesh, 2, 4, 6);
  lib3d_rbuf_build_shadow_volume(mesh, buffer, 0x100D);
  EXPECT_EQ(buffer.flags, 0x100Du);
  EXPECT_EQ(buffer.vertex_type, 5);
  EXPECT_EQ(buffer.grouped, 0);
  ASSERT_EQ(buffer.vertex_count, 48);
  ASSERT_EQ(buffer.index_count, 72);
  EXPECT_EQ(buffer.locked_vertices, nullptr);
  EXPECT_EQ(buffer.locked_indices, nullptr);
  EXPECT_EQ(check_quads(buffer, mesh).size(), 12u) << "twelve different edges, no diagonal";

  MeshObject apart;
  make_unwelded_cube(apart, mesh);
  RenderBuffer welded;
  lib3d_rbuf_build_shadow_volume(apart, welded, 0x8D);
  ASSERT_EQ(welded.vertex_count, 48);
  EXPECT_EQ(welded.index_count, 72);
  check_quads(welded, apart);
  EXPECT_EQ(vertex_bytes(welded), vertex_bytes(buffer)) << "the same quads in the same order";
  lib3d_rbuf_destroy(welded);
  mesh_destroy(apart);
}

TEST_P(ShadowVolumeTest, AFlatQuadKeepsNoEdgeAndMakesNoDeviceBuffer) {
  make_mesh(mesh, "flat", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
            {{0, 1, 2, 0}, {0, 2, 3, 0}});
  lib3d_rbuf_build_shadow_volume(mesh, buffer, 0x100D);
  EXPECT_EQ(buffer.vertex_count, 0);
  EXPECT_EQ(buffer.index_count, 0);
  EXPECT_EQ(buffer.vertex_buffer, nullptr);
  EXPECT_EQ(buffer.index_buffer, nullptr);
}

TEST_P(ShadowVolumeTest, CreasesNeedFacesBothWaysWithNormalsAtMostThe0999Cosine) {
  struct Case {
    const char* name;
    int32_t second_face[3];
    float z;  // second face normal (x, 0, z) against the first (0, 0, 1)
    bool crease;
  } cases[] = {
      {"dot exactly 0.999", {1, 0, 3}, 0.999f, true},
      {"dot just above", {1, 0, 3}, 0.9991f, false},
      {"at right angles", {1, 0, 3}, 0.0f, true},
      {"both faces run the same way", {0, 1, 3}, 0.0f, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    mesh_destroy(mesh);
    make_mesh(mesh, "pair", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 1}},
              {{0, 1, 2, 0}, {k.second_face[0], k.second_face[1], k.second_face[2], 0}});
    mesh.faces[0].normal = {0, 0, 1};
    mesh.faces[1].normal = {std::sqrt(1 - k.z * k.z), 0, k.z};
    const int32_t identity[4] = {0, 1, 2, 3};
    EXPECT_EQ(lib3d_rbuf_is_crease(mesh, 0, 1, identity), k.crease);
    EXPECT_EQ(lib3d_rbuf_is_crease(mesh, 1, 0, identity), k.crease);
  }
  const int32_t weld[2] = {0, 0};
  EdgeRecord record = {0, 1, 0};
  const EdgeTable edges = {&record, 1, 1};
  EXPECT_EQ(lib3d_rbuf_find_welded_edge(edges, 1, 0, weld), 0);
  EXPECT_EQ(lib3d_rbuf_find_welded_edge(edges, 1, 1, weld), -1) << "an edge needs two ends";
  EXPECT_EQ(lib3d_find_edge(edges, 1, 0), 0);
  EXPECT_EQ(lib3d_find_edge(edges, 1, 1), -1);
}

TEST_P(ShadowVolumeTest, EdgeQuadsOfTheLogoMeshCoverEveryEdge) {
  make_mesh(mesh, "tetrahedron", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
            {{0, 2, 1, 0}, {0, 1, 3, 0}, {0, 3, 2, 0}, {1, 2, 3, 0}});
  intro_logo_mesh = &mesh;
  lib3d_rbuf_build_edge_quads();
  EXPECT_EQ(intro_edge_buffer.flags, 0x8Du);
  ASSERT_EQ(intro_edge_buffer.vertex_count, 24);
  EXPECT_EQ(intro_edge_buffer.index_count, 36);
  EXPECT_EQ(check_quads(intro_edge_buffer, mesh).size(), 6u);

  // An open mesh: each edge has one face, whose normal both sides carry.
  mesh_destroy(mesh);
  make_mesh(mesh, "open", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2, 0}});
  lib3d_rbuf_build_edge_quads();
  ASSERT_EQ(intro_edge_buffer.vertex_count, 12);
  const std::vector<uint8_t> bytes = vertex_bytes(intro_edge_buffer);
  for (int v = 0; v < 12; ++v)
    EXPECT_EQ(key(vec(floats(bytes, intro_edge_buffer, v, 12, 3))), key(mesh.faces[0].normal));
}

TEST_P(ShadowVolumeTest, AMeshNamingAMissingVertexOrNoLogoMeshBuildsNothing) {
  make_mesh(mesh, "broken", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2, 0}});
  mesh.faces[0].indices[2] = 5;
  plat_diagnostics_capture_start();
  lib3d_rbuf_build_shadow_volume(mesh, buffer, 0x100D);
  intro_logo_mesh = &mesh;
  lib3d_rbuf_build_edge_quads();
  intro_logo_mesh = nullptr;
  lib3d_rbuf_build_edge_quads();
  const std::string errors = plat_diagnostics_capture_take();
  EXPECT_NE(errors.find("\"broken\": face 0 names vertex 5 of 3"), std::string::npos) << errors;
  EXPECT_NE(errors.find("logo mesh is not set"), std::string::npos) << errors;
  EXPECT_EQ(buffer.vertex_buffer, nullptr);
  EXPECT_EQ(intro_edge_buffer.vertex_buffer, nullptr);
}

INSTANTIATE_TEST_SUITE_P(VertexProcessing, ShadowVolumeTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Hardware" : "Software"; });

}  // namespace
