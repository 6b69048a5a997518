// The engine on a fresh device for the shadow tests: the null backend (states and buffers, no
// pixels) or the headless OpenGL one, with hardware vertex processing (system copies of every
// buffer) or without, and small meshes built face by face.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "engine/internal/lib3d_buffer_registry.h"
#include "engine/internal/lib3d_context.h"
#include "engine/internal/lib3d_device.h"
#include "engine/lib3d.h"
#include "geometry/geometry.h"
#include "platform/d3d9_hooks.h"
#include "tests/support/engine_rebuild.h"

// Brings the engine up on a fresh device for one test and reads its buffers back as plain vectors.
// A test calls open() first and close() last. In between, the static readers lock a RenderBuffer,
// copy out its full capacity and unlock it, so the copies outlive the buffer. All state is in the
// global lib3d_context, so only one engine can be open at a time.
struct ShadowEngine {
  EngineContext& c = lib3d_context;

  // The ASSERTs leave only this function, so a test goes on after a failed open unless it checks
  // for fatal failures itself.
  void open(D3D9BackendKind backend, bool hardware_vertex_processing, int32_t size = 32) {
    while (lib3d_buffer_registry.count > 0) lib3d_registry_remove_head();
    test_engine_rebuild(backend);
    D3DCAPS9 caps = {};
    caps.MaxTextureWidth = 4096;
    caps.MaxSimultaneousTextures = 2;
    // The shader version selects the vertex path: 2.0 gives hardware processing, 1.1 software, as
    // the last assertion confirms.
    caps.VertexShaderVersion =
        hardware_vertex_processing ? D3DVS_VERSION(2, 0) : D3DVS_VERSION(1, 1);
    caps.StencilCaps = D3DSTENCILCAPS_INCR | D3DSTENCILCAPS_DECR | D3DSTENCILCAPS_TWOSIDED;
    // Has to precede device creation, which picks the vertex path from these caps.
    d3d9_hook_override_caps(&caps);
    c.width = size;
    c.height = size;
    ASSERT_EQ(lib3d_create_device(c), 1);
    ASSERT_EQ(lib3d_hw_vertex_processing, hardware_vertex_processing ? 1 : 0);
  }
  void close() {
    lib3d_shutdown(c);
    // Counted after shutdown, so any device object still unreleased fails the test.
    EXPECT_EQ(d3d9_live_object_count(), 0);
    d3d9_hooks_reset();
  }

  static std::vector<uint8_t> vertex_bytes(const RenderBuffer& b) {
    void* memory = nullptr;
    EXPECT_EQ(b.vertex_buffer->Lock(0, 0, &memory, D3DLOCK_READONLY), D3D_OK);
    const uint8_t* bytes = static_cast<const uint8_t*>(memory);
    std::vector<uint8_t> out(bytes, bytes + b.vertex_capacity * b.stride);
    b.vertex_buffer->Unlock();
    return out;
  }
  static std::vector<uint32_t> indices(const RenderBuffer& b) {
    void* memory = nullptr;
    EXPECT_EQ(b.index_buffer->Lock(0, 0, &memory, D3DLOCK_READONLY), D3D_OK);
    const uint32_t* words = static_cast<const uint32_t*>(memory);
    std::vector<uint32_t> out(words, words + b.index_capacity);
    b.index_buffer->Unlock();
    return out;
  }
  // `offset` is in bytes within a vertex: with stride 32, vertex 2 and offset 12, reading starts
  // at byte 76. The range must lie inside `bytes`.
  static std::vector<float> floats(const std::vector<uint8_t>& bytes, const RenderBuffer& b,
                                   int vertex, int offset, int count) {
    std::vector<float> out(static_cast<size_t>(count));
    std::memcpy(out.data(), bytes.data() + vertex * b.stride + offset, out.size() * 4);
    return out;
  }
};

// Corners index the mesh's points, and their order sets which way the normal faces.
struct TestFace {
  int32_t a, b, c;
  int16_t texture;
};

// A mesh of the given vertices and faces, linked, with its normals computed from the winding.
inline void make_mesh(MeshObject& mesh, const char* name, const std::vector<Vector3>& points,
                      const std::vector<TestFace>& faces) {
  mesh_construct(mesh);
  mesh_set_name(mesh, name);
  mesh_allocate(mesh, static_cast<int32_t>(points.size()), static_cast<int32_t>(faces.size()));
  for (size_t i = 0; i < points.size(); ++i) mesh.vertices[i].position = points[i];
  for (size_t f = 0; f < faces.size(); ++f) {
    MeshFace& face = mesh.faces[f];
    face.indices[0] = faces[f].a;
    face.indices[1] = faces[f].b;
    face.indices[2] = faces[f].c;
    face.texture = faces[f].texture;
  }
  // Linking and normals come last because they need the finished faces and positions.
  mesh_link_faces(mesh);
  mesh_compute_normals(mesh);
}
