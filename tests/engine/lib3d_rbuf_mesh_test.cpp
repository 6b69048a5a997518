// Render buffers built from meshes, on the null backend in both vertex-processing modes: the
// grouped builder's group order, draw ranges and per-group vertex copies, the whole-mesh and
// one-group builders with vertex and corner texture coordinates, and a filled buffer's contents
// surviving a scripted device loss.
#include "engine/internal/lib3d_rbuf_mesh.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/internal/lib3d_buffer_registry.h"
#include "engine/internal/lib3d_context.h"
#include "engine/internal/lib3d_device.h"
#include "geometry/geometry.h"
#include "platform/d3d9_hooks.h"
#include "tests/support/engine_rebuild.h"

namespace {

struct StripFace {
  int32_t a, b, c;
  int16_t texture;
  int16_t group;
  uint8_t key_byte;
};

// A strip of eight vertices and six faces over three textures (3, 4, 5). In mesh order the
// grouping keys are 5, 3, 4, 3, 4 (group 1) and 4 with key byte 2 (group 1); vertex i sits at
// (i, 10 i, 100 i) with normal (0, 0, i), texture coordinates (i, -i) and colour (i / 8, ...).
const StripFace kStrip[] = {{0, 1, 2, 5, 0, 0}, {1, 2, 3, 3, 0, 0}, {2, 3, 4, 4, 0, 0},
                            {3, 4, 5, 3, 0, 0}, {4, 5, 6, 4, 1, 0}, {5, 6, 7, 4, 1, 2}};

void make_strip(MeshObject& mesh) {
  mesh_construct(mesh);
  mesh_allocate(mesh, 8, 6);
  for (int i = 0; i < 8; ++i) {
    MeshVertex& v = mesh.vertices[i];
    const float f = static_cast<float>(i);
    v.position = {f, 10 * f, 100 * f};
    v.normal = {0, 0, f};
    v.uv0[0] = f;
    v.uv0[1] = -f;
    for (float& channel : v.colour) channel = f / 8;
  }
  for (int i = 0; i < 6; ++i) {
    MeshFace& face = mesh.faces[i];
    const StripFace& wanted = kStrip[i];
    face.indices[0] = wanted.a;
    face.indices[1] = wanted.b;
    face.indices[2] = wanted.c;
    face.texture = wanted.texture;
    face.group = wanted.group;
    face.key_byte = wanted.key_byte;
    // Corner k of face i: (10 i + k, 0.5).
    for (int k = 0; k < 3; ++k) {
      face.corner_uv[k][0] = static_cast<float>(10 * i + k);
      face.corner_uv[k][1] = 0.5f;
    }
  }
  mesh_link_faces(mesh);
}

class RenderBufferMeshTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    while (lib3d_buffer_registry.count > 0) lib3d_registry_remove_head();
    test_engine_rebuild(D3D9_BACKEND_NULL);
    // Vertex shaders 2.0 give hardware vertex processing and its system copies.
    D3DCAPS9 caps = {};
    caps.MaxTextureWidth = 4096;
    caps.MaxSimultaneousTextures = 2;
    caps.VertexShaderVersion = GetParam() ? D3DVS_VERSION(2, 0) : D3DVS_VERSION(1, 1);
    d3d9_hook_override_caps(&caps);
    c.width = 32;
    c.height = 32;
    ASSERT_EQ(lib3d_create_device(c), 1);
    ASSERT_EQ(lib3d_hw_vertex_processing, GetParam() ? 1 : 0);
    make_strip(mesh);
  }
  void TearDown() override {
    mesh_destroy(mesh);
    lib3d_shutdown(c);
    EXPECT_EQ(d3d9_live_object_count(), 0);
    d3d9_hooks_reset();
  }

  // The device buffers' contents, read back through read-only locks.
  std::vector<uint8_t> vertex_bytes(const RenderBuffer& b) {
    void* memory = nullptr;
    EXPECT_EQ(b.vertex_buffer->Lock(0, 0, &memory, D3DLOCK_READONLY), D3D_OK);
    const uint8_t* bytes = static_cast<const uint8_t*>(memory);
    std::vector<uint8_t> out(bytes, bytes + b.vertex_capacity * b.stride);
    b.vertex_buffer->Unlock();
    return out;
  }
  std::vector<uint32_t> indices(const RenderBuffer& b) {
    void* memory = nullptr;
    EXPECT_EQ(b.index_buffer->Lock(0, 0, &memory, D3DLOCK_READONLY), D3D_OK);
    const uint32_t* words = static_cast<const uint32_t*>(memory);
    std::vector<uint32_t> out(words, words + b.index_capacity);
    b.index_buffer->Unlock();
    return out;
  }
  // Floats of one vertex at a byte offset.
  std::vector<float> floats(const std::vector<uint8_t>& bytes, const RenderBuffer& b, int vertex,
                            int offset, int count) {
    std::vector<float> out(static_cast<size_t>(count));
    std::memcpy(out.data(), bytes.data() + vertex * b.stride + offset, out.size() * 4);
    return out;
  }
  void expect_unlocked(const RenderBuffer& b) {
    EXPECT_EQ(b.locked_vertices, nullptr);
    EXPECT_EQ(b.locked_indices, nullptr);
    EXPECT_EQ(b.write_stream, -1);
  }

  EngineContext& c = lib3d_context;
  MeshObject mesh;
};

TEST_P(RenderBufferMeshTest, GroupedBuilderOrdersGroupsByTheKeyedListWithTheirRanges) {
  RenderBuffer* b = lib3d_build_render_buffer(c, mesh, 0x8D);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->grouped, 1);
  EXPECT_EQ(b->device, c.device);
  // Group 0 uses vertices 0 to 5, group 1 vertices 4 to 7 again: ten buffer vertices.
  EXPECT_EQ(b->vertex_capacity, 10);
  EXPECT_EQ(b->index_capacity, 18);
  expect_unlocked(*b);

  struct Expected {
    int32_t first, end, vertex_first, vertex_end, texture, blend, group;
    std::vector<uint32_t> indices;
  };
  // Keys 5, 3, 4, 3 make nodes 3 (fourth face), 4, 5, 3 (second face); the two faces of key 4
  // in groups 0 and 1 share a node, group 0 first; key 4 with key byte 2 comes last.
  const Expected expected[] = {
      {0, 3, 2, 6, 3, 0, 0, {3, 4, 5}},   {3, 6, 1, 5, 4, 0, 0, {2, 3, 4}},
      {6, 9, 5, 9, 4, 0, 1, {6, 7, 8}},   {9, 12, 0, 3, 5, 0, 0, {0, 1, 2}},
      {12, 15, 0, 4, 3, 0, 0, {1, 2, 3}}, {15, 18, 6, 10, 4, 2, 1, {7, 8, 9}},
  };
  ASSERT_EQ(b->groups.count, 6);
  const std::vector<uint32_t> written = indices(*b);
  const DrawGroupNode* node = b->groups.head;
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.first);
    const DrawGroup& g = node->group;
    EXPECT_EQ(g.first_index, e.first);
    EXPECT_EQ(g.end_index, e.end);
    EXPECT_EQ(g.vertex_first, e.vertex_first);
    EXPECT_EQ(g.vertex_end, e.vertex_end);
    EXPECT_EQ(static_cast<int16_t>(g.textures & 0xFFFF), e.texture);
    EXPECT_EQ(g.blend >> 16, e.blend);
    EXPECT_EQ(g.group & 0xFFFF, e.group);
    EXPECT_EQ(std::vector<uint32_t>(written.begin() + e.first, written.begin() + e.end), e.indices);
    if (GetParam()) {
      EXPECT_EQ(std::vector<uint32_t>(b->system_indices + e.first, b->system_indices + e.end),
                e.indices);
    }
    node = node->next;
  }

  // Mesh vertices 4 and 5 are written once for each group: at 4, 5 and again at 6, 7.
  const std::vector<uint8_t> bytes = vertex_bytes(*b);
  const int mesh_vertex_of[10] = {0, 1, 2, 3, 4, 5, 4, 5, 6, 7};
  for (int at = 0; at < 10; ++at) {
    const float m = static_cast<float>(mesh_vertex_of[at]);
    EXPECT_EQ(floats(bytes, *b, at, 0, 3), (std::vector<float>{m, 10 * m, 100 * m})) << at;
    EXPECT_EQ(floats(bytes, *b, at, 12, 3), (std::vector<float>{0, 0, m})) << at;
    EXPECT_EQ(floats(bytes, *b, at, 24, 2), (std::vector<float>{m, -m})) << at;
  }
  lib3d_rbuf_destroy(*b);
  delete b;
}

TEST_P(RenderBufferMeshTest, GroupedBuilderGivesNullForAMeshWithoutFaces) {
  MeshObject empty;
  mesh_construct(empty);
  mesh_allocate(empty, 3, 0);
  EXPECT_EQ(lib3d_build_render_buffer(c, empty, 0x85), nullptr);
  mesh_destroy(empty);
}

TEST_P(RenderBufferMeshTest, WholeMeshTakesVertexOrCornerCoordinatesByTheFlags) {
  struct Case {
    uint32_t flags;
    // Texture coordinates expected at buffer vertex i.
    std::vector<std::vector<float>> uv;
  };
  // With 0x80 the vertices' own; with 0x4 alone each face corner overwrites, the last face
  // touching a vertex winning (vertex 2: third corner of face 0, second of 1, first of 2).
  const Case cases[] = {
      {0x87, {{0, 0}, {1, -1}, {2, -2}, {3, -3}, {4, -4}, {5, -5}, {6, -6}, {7, -7}}},
      {0x7,
       {{0, 0.5f},
        {10, 0.5f},
        {20, 0.5f},
        {30, 0.5f},
        {40, 0.5f},
        {50, 0.5f},
        {51, 0.5f},
        {52, 0.5f}}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.flags);
    RenderBuffer b;
    lib3d_init_render_buffer(b);
    b.grouped = 1;
    lib3d_rbuf_from_mesh(b, test.flags, mesh);
    EXPECT_EQ(b.grouped, 0);
    EXPECT_EQ(b.flags, test.flags);
    EXPECT_EQ(b.vertex_capacity, 8);
    expect_unlocked(b);
    const std::vector<uint32_t> written = indices(b);
    for (int f = 0; f < 6; ++f) {
      EXPECT_EQ(written[3 * f], static_cast<uint32_t>(kStrip[f].a));
      EXPECT_EQ(written[3 * f + 2], static_cast<uint32_t>(kStrip[f].c));
    }
    const std::vector<uint8_t> bytes = vertex_bytes(b);
    for (int v = 0; v < 8; ++v) {
      EXPECT_EQ(floats(bytes, b, v, 16, 2), test.uv[static_cast<size_t>(v)]) << v;
      uint32_t colour = 0;
      std::memcpy(&colour, bytes.data() + v * b.stride + 12, 4);
      const uint32_t channel = static_cast<uint32_t>(v * 255 / 8);
      EXPECT_EQ(colour, channel * 0x01010101u) << v;
    }
    lib3d_rbuf_destroy(b);
  }
}

TEST_P(RenderBufferMeshTest, OneGroupRenumbersItsVerticesAndAnAbsentGroupLeavesTheBuffer) {
  RenderBuffer b;
  lib3d_init_render_buffer(b);
  lib3d_rbuf_from_mesh_shared(b, 1, 0x7, mesh);
  // Faces 4 and 5 use vertices 4 to 7, which become 0 to 3.
  EXPECT_EQ(b.vertex_capacity, 4);
  EXPECT_EQ(b.index_capacity, 6);
  expect_unlocked(b);
  EXPECT_EQ(indices(b), (std::vector<uint32_t>{0, 1, 2, 1, 2, 3}));
  const std::vector<uint8_t> bytes = vertex_bytes(b);
  EXPECT_EQ(floats(bytes, b, 0, 0, 3), (std::vector<float>{4, 40, 400}));
  EXPECT_EQ(floats(bytes, b, 3, 0, 3), (std::vector<float>{7, 70, 700}));
  // Mesh vertex 5 ends with the first corner of face 5, the later of its two faces.
  EXPECT_EQ(floats(bytes, b, 1, 16, 2), (std::vector<float>{50, 0.5f}));
  lib3d_rbuf_destroy(b);

  RenderBuffer untouched;
  lib3d_init_render_buffer(untouched);
  untouched.flags = 0x3;
  const int32_t registered = lib3d_buffer_registry.count;
  lib3d_rbuf_from_mesh_shared(untouched, 3, 0x87, mesh);
  EXPECT_EQ(untouched.flags, 0x3u);
  EXPECT_EQ(untouched.vertex_buffer, nullptr);
  EXPECT_EQ(untouched.vertex_capacity, 0);
  EXPECT_EQ(lib3d_buffer_registry.count, registered);
}

TEST_P(RenderBufferMeshTest, AFaceNamingAMissingVertexIsRefusedByEveryBuilder) {
  mesh.faces[3].indices[1] = 8;
  EXPECT_EQ(lib3d_build_render_buffer(c, mesh, 0x8D), nullptr);
  RenderBuffer b;
  lib3d_init_render_buffer(b);
  lib3d_rbuf_from_mesh(b, 0x87, mesh);
  lib3d_rbuf_from_mesh_shared(b, 0, 0x87, mesh);
  EXPECT_EQ(b.vertex_buffer, nullptr);
  EXPECT_EQ(b.flags, 0u);
}

TEST_P(RenderBufferMeshTest, AFilledBufferKeepsItsContentsThroughADeviceLoss) {
  RenderBuffer b;
  lib3d_init_render_buffer(b);
  lib3d_rbuf_from_mesh(b, 0x87, mesh);
  const std::vector<uint8_t> vertices_before = vertex_bytes(b);
  const std::vector<uint32_t> indices_before = indices(b);

  d3d9_hook_script_loss(c.device, 1);
  EXPECT_FALSE(lib3d_begin_frame(c));  // lost
  EXPECT_FALSE(lib3d_begin_frame(c));  // reset and rebuilt
  ASSERT_TRUE(lib3d_begin_frame(c)) << "the reset needs every default-pool buffer released";
  lib3d_end_frame(c);
  ASSERT_NE(b.vertex_buffer, nullptr);
  ASSERT_NE(b.index_buffer, nullptr);
  EXPECT_EQ(vertex_bytes(b), vertices_before);
  EXPECT_EQ(indices(b), indices_before);
  lib3d_rbuf_destroy(b);
}

INSTANTIATE_TEST_SUITE_P(VertexProcessing, RenderBufferMeshTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Hardware" : "Software";
                         });

}  // namespace
