// Render buffers on the null backend: the vertex type a flags word gives, the pools and system
// copies of each vertex-processing mode, white vertices, the registry, the vertex setters of
// every vertex type, empty buffers, and destroying twice.
#include "engine/internal/lib3d_rbuf.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/internal/lib3d_buffer_registry.h"
#include "engine/internal/lib3d_device.h"
#include "platform/d3d9_hooks.h"
#include "tests/support/recording_effect.h"

namespace {

class RenderBufferTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    d3d9_hooks_reset();
    d3d9_hook_select_backend(D3D9_BACKEND_NULL);
    while (lib3d_buffer_registry.count > 0) lib3d_registry_remove_head();
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS p = {};
    p.Windowed = TRUE;
    p.SwapEffect = D3DSWAPEFFECT_FLIP;
    p.BackBufferWidth = p.BackBufferHeight = 16;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_MIXED_VERTEXPROCESSING, &p,
                                &device),
              D3D_OK);
    hardware_before = lib3d_hw_vertex_processing;
    lib3d_hw_vertex_processing = GetParam() ? 1 : 0;
  }
  void TearDown() override {
    while (lib3d_buffer_registry.count > 0) lib3d_registry_remove_head();
    device->Release();
    d3d->Release();
    EXPECT_EQ(d3d9_live_object_count(), 0);
    lib3d_hw_vertex_processing = hardware_before;
    d3d9_hooks_reset();
  }

  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* device = nullptr;
  uint8_t hardware_before = 0;
};

TEST(RenderBufferTypes, FlagsGiveTheVertexTypeAndStride) {
  struct Case {
    uint32_t flags;
    int32_t type;
    int32_t stride;
  };
  // 0x8D: texture coordinates first give 1, then normals replace it with 5; 0x400 overrides 0x200.
  const Case cases[] = {{0x3, 2, 16},    {0x83, 2, 16}, {0x85, 1, 24},   {0x7, 3, 24},
                        {0x87, 3, 24},   {0x8D, 5, 32}, {0x100D, 5, 32}, {0x687, 7, 40},
                        {0x4087, 3, 24}, {0x1, 0, 0}};
  for (const Case& test : cases) {
    EXPECT_EQ(lib3d_rbuf_vertex_type(test.flags), test.type) << std::hex << test.flags;
    EXPECT_EQ(lib3d_rbuf_stride(lib3d_rbuf_vertex_type(test.flags)), test.stride)
        << std::hex << test.flags;
  }
}

TEST_P(RenderBufferTest, CreationRegistersAndWhitensColouredVerticesInThePoolOfTheMode) {
  const bool hardware = GetParam();
  RenderBuffer buffer;
  buffer.flags = 0x83;
  buffer.device = device;
  d3d9_hook_log_calls(true);
  lib3d_rbuf_create(buffer, 5, 9);
  EXPECT_EQ(buffer.vertex_type, 2);
  EXPECT_EQ(buffer.stride, 16);
  EXPECT_EQ(buffer.vertex_count, 5);
  EXPECT_EQ(buffer.index_count, 9);
  EXPECT_EQ(buffer.locked_vertices, nullptr);
  EXPECT_EQ(buffer.write_stream, -1);
  ASSERT_NE(buffer.vertex_buffer, nullptr);
  ASSERT_NE(buffer.index_buffer, nullptr);
  ASSERT_EQ(lib3d_buffer_registry.count, 1);
  EXPECT_EQ(lib3d_buffer_registry.head->buffer, &buffer);
  // Only hardware vertex processing keeps system copies, and its buffers die with a reset.
  EXPECT_EQ(buffer.system_vertices != nullptr, hardware);
  EXPECT_EQ(buffer.system_indices != nullptr, hardware);
  const D3DPOOL pool = hardware ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED;
  const std::vector<std::string>& log = d3d9_call_log();
  ASSERT_GE(log.size(), 2u);
  char expected[96];
  std::snprintf(expected, sizeof expected, "CreateIndexBuffer(36, 0x0, %u, %u)", D3DFMT_INDEX32,
                pool);
  EXPECT_EQ(log[1], expected);

  void* memory = nullptr;
  ASSERT_EQ(buffer.vertex_buffer->Lock(0, 0, &memory, D3DLOCK_READONLY), D3D_OK);
  for (int i = 0; i < 5; ++i) {
    uint32_t colour = 0;
    std::memcpy(&colour, static_cast<uint8_t*>(memory) + i * 16 + 12, 4);
    EXPECT_EQ(colour, 0xFFFFFFFFu) << i;
    if (hardware) {
      std::memcpy(&colour, buffer.system_vertices + i * 16 + 12, 4);
      EXPECT_EQ(colour, 0xFFFFFFFFu) << "system copy " << i;
    }
  }
  buffer.vertex_buffer->Unlock();
  lib3d_rbuf_destroy(buffer);
}

TEST_P(RenderBufferTest, ColourPackingAndVerticesWithoutColours) {
  RenderBuffer coloured;
  coloured.flags = 0x87;
  coloured.device = device;
  lib3d_rbuf_create(coloured, 2, 3);
  lib3d_rbuf_lock(coloured);
  ASSERT_NE(coloured.locked_vertices, nullptr);
  lib3d_rbuf_set_colour(coloured, 1, 1.0f, 0.5f, 0.0f);
  lib3d_rbuf_set_colour(coloured, 2, 0.0f, 0.0f, 0.0f);  // past the capacity: ignored
  uint32_t colour = 0;
  std::memcpy(&colour, coloured.locked_vertices + 24 + 12, 4);
  EXPECT_EQ(colour, 0xFFFF7F00u);  // 0.5 x 255 truncates to 127
  coloured.vertex_buffer->Unlock();
  coloured.locked_vertices = nullptr;

  // Type 5 has a normal where others keep their colour: the colour setter leaves it alone.
  RenderBuffer lit;
  lit.flags = 0x8D;
  lit.device = device;
  lib3d_rbuf_create(lit, 2, 3);
  lib3d_rbuf_lock(lit);
  ASSERT_NE(lit.locked_vertices, nullptr);
  std::memset(lit.locked_vertices, 0xAB, 64);
  lib3d_rbuf_set_colour(lit, 0, 0.0f, 0.0f, 0.0f);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(lit.locked_vertices[i], 0xAB) << i;
  lit.vertex_buffer->Unlock();
  lit.locked_vertices = nullptr;
  lib3d_rbuf_destroy(lit);
  lib3d_rbuf_destroy(coloured);
}

TEST_P(RenderBufferTest, DestroyReleasesItsOwnEffectUnregistersAndIsHarmlessTwice) {
  RecordingEffect own{"own"};
  RenderBuffer buffer;
  buffer.flags = 0x87;
  buffer.device = device;
  const int live_before = d3d9_live_object_count();
  lib3d_rbuf_create(buffer, 4, 6);
  buffer.flags |= RB_FLAG_OWN_EFFECT;
  buffer.effect = &own;
  list_append_draw_group(buffer.groups, DrawGroup{});
  lib3d_rbuf_destroy(buffer);
  EXPECT_EQ(own.releases, 1);
  EXPECT_EQ(buffer.effect, nullptr);
  EXPECT_EQ(buffer.vertex_buffer, nullptr);
  EXPECT_EQ(buffer.index_buffer, nullptr);
  EXPECT_EQ(buffer.system_vertices, nullptr);
  EXPECT_EQ(buffer.groups.count, 0);
  EXPECT_EQ(lib3d_buffer_registry.count, 0);
  EXPECT_EQ(buffer.vertex_type, 3);  // what the record was stays for a later creation
  lib3d_rbuf_destroy(buffer);
  EXPECT_EQ(own.releases, 1);
  EXPECT_EQ(d3d9_live_object_count(), live_before);
}

// A description that does not translate leaves its context on the buffer for the error report,
// and no own effect: destroying the buffer frees that context and leaves a shared effect alone.
TEST_P(RenderBufferTest, DestroyFreesTheContextOfAFailedCompile) {
  RecordingEffect shared{"shared"};
  RenderBuffer buffer;
  buffer.flags = 0x87;
  buffer.device = device;
  lib3d_rbuf_create(buffer, 4, 6);
  char* message = lib3d_rbuf_compile_effect(buffer, "[TECHNIQUE] x\n[POSITION]\n\tbad;\n");
  ASSERT_NE(message, nullptr);
  std::free(message);
  ASSERT_NE(buffer.effect_context, nullptr);
  EXPECT_EQ(buffer.flags & RB_FLAG_OWN_EFFECT, 0u);
  buffer.effect = &shared;
  lib3d_rbuf_destroy(buffer);
  EXPECT_EQ(buffer.effect_context, nullptr);
  EXPECT_EQ(shared.releases, 0);
}

// Each setter writes its component at the offset of the vertex type and nothing else, into the
// locked vertices and the system copy alike; components a type lacks are left alone.
TEST_P(RenderBufferTest, SettersWriteTheirComponentAtTheOffsetOfEachVertexType) {
  struct Case {
    uint32_t flags;
    int32_t colour_at, normal_at, uv_at;  // -1: the type has no such component
  };
  const Case cases[] = {{0x3, 12, -1, -1},
                        {0x85, 12, -1, 16},
                        {0x87, 12, -1, 16},
                        {0x8D, -1, 12, 24},
                        {0x687, 12, -1, 16}};
  for (const Case& test : cases) {
    SCOPED_TRACE(test.flags);
    RenderBuffer buffer;
    lib3d_init_render_buffer(buffer);
    buffer.flags = test.flags;
    buffer.device = device;
    lib3d_rbuf_create(buffer, 3, 3);
    lib3d_rbuf_lock(buffer);
    ASSERT_NE(buffer.locked_vertices, nullptr);
    const size_t stride = static_cast<size_t>(buffer.stride);
    std::memset(buffer.locked_vertices, 0xAB, 3 * stride);
    if (buffer.system_vertices) std::memset(buffer.system_vertices, 0xAB, 3 * stride);

    lib3d_rbuf_set_position_xyz(buffer, 1, 1.0f, 2.0f, 3.0f);
    lib3d_rbuf_set_normal(buffer, 1, Vector3{4.0f, 5.0f, 6.0f});
    lib3d_rbuf_set_colour_rgba(buffer, 1, 1.5f, 0.5f, 0.0f, 0.25f);  // red 382 keeps 126
    lib3d_rbuf_set_uv(buffer, 1, 7.0f, 8.0f);
    const float pair[2] = {9.0f, 10.0f};
    lib3d_rbuf_set_position(buffer, 2, Vector3{-1.0f, -2.0f, -3.0f});
    lib3d_rbuf_set_uv_pair(buffer, 2, pair);
    lib3d_rbuf_set_position_xyz(buffer, 3, 0.0f, 0.0f, 0.0f);  // past the buffer: nothing

    std::vector<uint8_t> expected(3 * stride, 0xAB);
    auto put = [&](int vertex, int32_t at, const void* bytes, size_t size) {
      if (at >= 0) std::memcpy(expected.data() + vertex * stride + at, bytes, size);
    };
    const float position1[3] = {1, 2, 3}, normal1[3] = {4, 5, 6}, uv1[2] = {7, 8};
    const float position2[3] = {-1, -2, -3};
    const uint32_t colour1 = 0x3F7E7F00;
    put(1, 0, position1, 12);
    put(1, test.normal_at, normal1, 12);
    put(1, test.colour_at, &colour1, 4);
    put(1, test.uv_at, uv1, 8);
    put(2, 0, position2, 12);
    put(2, test.uv_at, pair, 8);
    EXPECT_EQ(std::memcmp(buffer.locked_vertices, expected.data(), expected.size()), 0);
    if (GetParam()) {
      EXPECT_EQ(std::memcmp(buffer.system_vertices, expected.data(), expected.size()), 0);
    }

    // Unlocked, a setter has nowhere to write: the next lock shows the same bytes.
    buffer.vertex_buffer->Unlock();
    buffer.locked_vertices = nullptr;
    lib3d_rbuf_set_position_xyz(buffer, 1, 0.0f, 0.0f, 0.0f);
    void* memory = nullptr;
    ASSERT_EQ(buffer.vertex_buffer->Lock(0, 0, &memory, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(std::memcmp(memory, expected.data(), expected.size()), 0);
    buffer.vertex_buffer->Unlock();
    lib3d_rbuf_destroy(buffer);
  }
}

TEST_P(RenderBufferTest, CreatingAgainReplacesTheDeviceBuffersItHeld) {
  RenderBuffer buffer;
  lib3d_init_render_buffer(buffer);
  buffer.flags = 0x87;
  buffer.device = device;
  const int live_before = d3d9_live_object_count();
  lib3d_rbuf_create(buffer, 4, 6);
  lib3d_rbuf_lock(buffer);  // left locked by its filler
  lib3d_rbuf_create(buffer, 8, 12);
  EXPECT_EQ(d3d9_live_object_count(), live_before + 2);
  EXPECT_EQ(buffer.vertex_capacity, 8);
  EXPECT_EQ(buffer.locked_vertices, nullptr);
  EXPECT_EQ(lib3d_buffer_registry.count, 1);
  lib3d_rbuf_destroy(buffer);
  EXPECT_EQ(d3d9_live_object_count(), live_before);
}

TEST_P(RenderBufferTest, ABufferWithoutVerticesCreatesNothingAndIgnoresLocksAndSetters) {
  RenderBuffer buffer;
  lib3d_init_render_buffer(buffer);
  buffer.flags = 0x100D;
  buffer.device = device;
  const int live_before = d3d9_live_object_count();
  lib3d_rbuf_create(buffer, 0, 0);
  EXPECT_EQ(buffer.vertex_buffer, nullptr);
  EXPECT_EQ(buffer.index_buffer, nullptr);
  EXPECT_EQ(buffer.system_vertices, nullptr);
  EXPECT_EQ(buffer.vertex_count, 0);
  EXPECT_EQ(buffer.index_count, 0);
  EXPECT_EQ(lib3d_buffer_registry.count, 0);
  EXPECT_EQ(d3d9_live_object_count(), live_before);
  lib3d_rbuf_lock(buffer);
  EXPECT_EQ(buffer.locked_vertices, nullptr);
  lib3d_rbuf_set_position_xyz(buffer, 0, 1.0f, 2.0f, 3.0f);
  lib3d_rbuf_set_normal(buffer, 0, Vector3{0.0f, 0.0f, 1.0f});
  lib3d_rbuf_destroy(buffer);
}

// A buffer drawn without indices keeps its vertices through a device reset in either mode: the
// managed pool keeps them under software vertex processing, the system copy under hardware.
TEST_P(RenderBufferTest, ABufferWithoutIndicesKeepsItsVerticesThroughAReset) {
  const bool hardware = GetParam();
  RenderBuffer buffer;
  lib3d_init_render_buffer(buffer);
  buffer.flags = 0x87;
  buffer.device = device;
  lib3d_rbuf_create(buffer, 3, 0);
  EXPECT_EQ(buffer.index_buffer, nullptr);
  EXPECT_EQ(buffer.system_indices, nullptr);
  lib3d_rbuf_lock(buffer);
  for (int v = 0; v < 3; ++v) {
    lib3d_rbuf_set_position_xyz(buffer, v, float(v), float(10 + v), float(20 + v));
    lib3d_rbuf_set_uv(buffer, v, 0.25f * float(v), 0.5f);
  }
  buffer.vertex_buffer->Unlock();
  buffer.locked_vertices = nullptr;

  // The engine's recovery: default-pool buffers released, the device reset, then rebuilt.
  if (hardware) lib3d_release_device_buffers(device);
  D3DPRESENT_PARAMETERS p = {};
  p.Windowed = TRUE;
  p.SwapEffect = D3DSWAPEFFECT_FLIP;
  p.BackBufferWidth = p.BackBufferHeight = 16;
  ASSERT_EQ(device->Reset(&p), D3D_OK);
  if (hardware) lib3d_restore_device_buffers(device);

  ASSERT_NE(buffer.vertex_buffer, nullptr);
  void* memory = nullptr;
  ASSERT_EQ(buffer.vertex_buffer->Lock(0, 0, &memory, D3DLOCK_READONLY), D3D_OK);
  for (int v = 0; v < 3; ++v) {
    SCOPED_TRACE(v);
    float position[3], uv[2];
    uint32_t colour = 0;
    const uint8_t* vertex = static_cast<const uint8_t*>(memory) + v * 24;
    std::memcpy(position, vertex, sizeof position);
    std::memcpy(&colour, vertex + 12, 4);
    std::memcpy(uv, vertex + 16, sizeof uv);
    EXPECT_EQ(position[0], float(v));
    EXPECT_EQ(position[1], float(10 + v));
    EXPECT_EQ(position[2], float(20 + v));
    EXPECT_EQ(colour, 0xFFFFFFFFu);
    EXPECT_EQ(uv[0], 0.25f * float(v));
    EXPECT_EQ(uv[1], 0.5f);
  }
  buffer.vertex_buffer->Unlock();
  lib3d_rbuf_destroy(buffer);
}

// Textures bound into the own effect for a draw that never came are given back with the buffer.
TEST_P(RenderBufferTest, DestroyReleasesTheTexturesHeldForTheNextDraw) {
  RecordingEffect own{"own"};
  RenderBuffer buffer;
  lib3d_init_render_buffer(buffer);
  buffer.flags = 0x87;
  buffer.device = device;
  const int live_before = d3d9_live_object_count();
  lib3d_rbuf_create(buffer, 4, 6);
  buffer.flags |= RB_FLAG_OWN_EFFECT;
  buffer.effect = &own;
  IDirect3DTexture9* textures[2] = {};
  for (IDirect3DTexture9*& texture : textures) {
    ASSERT_EQ(
        device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
        D3D_OK);
    texture->AddRef();  // the buffer's reference, as binding one into the effect takes it
    buffer.held_textures[buffer.held_texture_count++] = texture;
  }
  lib3d_rbuf_destroy(buffer);
  EXPECT_EQ(buffer.held_texture_count, 0);
  EXPECT_EQ(buffer.held_textures[0], nullptr);
  EXPECT_EQ(buffer.held_textures[1], nullptr);
  for (IDirect3DTexture9* texture : textures) EXPECT_EQ(texture->Release(), 0u);
  EXPECT_EQ(d3d9_live_object_count(), live_before);
}

INSTANTIATE_TEST_SUITE_P(VertexProcessing, RenderBufferTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Hardware" : "Software";
                         });

}  // namespace
