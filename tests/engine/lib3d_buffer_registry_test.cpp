// The buffer registry: its list operations and where they leave the cursor, the effect notices,
// and releasing and rebuilding default-pool buffers from the system copies on the null backend.
#include "engine/internal/lib3d_buffer_registry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "engine/internal/lib3d_device.h"
#include "engine/internal/lib3d_rbuf.h"
#include "platform/d3d9_hooks.h"
#include "tests/support/recording_effect.h"

namespace {

// The registry is global, so entries from an earlier test would otherwise show up in the next one.
// The cursor is cleared separately because the loop does nothing when the list is already empty.
void empty_registry() {
  while (lib3d_buffer_registry.count > 0) lib3d_registry_remove_head();
  lib3d_buffer_registry.cursor = nullptr;
}

// The buffers in list order, after checking the links agree with head, tail and count.
std::vector<RenderBuffer*> registered() {
  std::vector<RenderBuffer*> out;
  // Starting from null makes the first check demand that the head has no predecessor. After the
  // walk it holds the last node, or null for an empty list, which is just what the tail must be.
  const RegistryNode* prev = nullptr;
  for (RegistryNode* node = lib3d_buffer_registry.head; node; node = node->next) {
    EXPECT_EQ(node->prev, prev);
    out.push_back(node->buffer);
    prev = node;
  }
  EXPECT_EQ(lib3d_buffer_registry.tail, prev);
  EXPECT_EQ(lib3d_buffer_registry.count, static_cast<int32_t>(out.size()));
  return out;
}

// Gives null both for no cursor and for a cursor on a node without a buffer, so comparing with
// null does not tell these two apart.
RenderBuffer* cursor_buffer() {
  return lib3d_buffer_registry.cursor ? lib3d_buffer_registry.cursor->buffer : nullptr;
}

// Starts from the list a, b, c, where a and b belong to the first device and c to the second. The
// buffer named unknown stays unregistered until a test adds it. The two device pointers are
// addresses of distinct members and must not be dereferenced.
class BufferRegistryListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    empty_registry();
    a.device = b.device = first;
    c.device = second;
    for (RenderBuffer* buffer : {&a, &b, &c}) lib3d_register_render_buffer(*buffer);
  }
  void TearDown() override { empty_registry(); }

  // Devices are only compared, never called.
  int first_marker = 0, second_marker = 0;
  IDirect3DDevice9* first = reinterpret_cast<IDirect3DDevice9*>(&first_marker);
  IDirect3DDevice9* second = reinterpret_cast<IDirect3DDevice9*>(&second_marker);
  RenderBuffer a, b, c, unknown;
};

// Runs each action on a freshly made list a, b, c. The cursor is expected on the node after the
// removed one, and at null when the tail went or when the walk removed nothing. Unregistering b,
// for example, leaves a, c with the cursor on c.
TEST_F(BufferRegistryListTest, RemovalsKeepTheLinksAndLeaveTheCursorWhereTheRulesSay) {
  struct Case {
    const char* what;
    std::function<void()> action;
    std::vector<RenderBuffer*> left;
    RenderBuffer* cursor;
  };
  RenderBuffer* const A = &a;
  RenderBuffer* const B = &b;
  RenderBuffer* const C = &c;
  const Case cases[] = {
      {"register a again", [&] { lib3d_register_render_buffer(a); }, {A, B, C}, nullptr},
      {"unregister the head", [&] { lib3d_unregister_render_buffer(a); }, {B, C}, B},
      {"unregister the middle", [&] { lib3d_unregister_render_buffer(b); }, {A, C}, C},
      {"unregister the tail", [&] { lib3d_unregister_render_buffer(c); }, {A, B}, nullptr},
      {"unregister an unknown buffer",
       [&] { lib3d_unregister_render_buffer(unknown); },
       {A, B, C},
       nullptr},
      {"first buffer of the first device",
       [&] { lib3d_unregister_device_buffer(first); },
       {B, C},
       B},
      {"first buffer of the second device",
       [&] { lib3d_unregister_device_buffer(second); },
       {A, B},
       nullptr},
      {"remove head", [&] { lib3d_registry_remove_head(); }, {B, C}, B},
      {"remove tail", [&] { lib3d_registry_remove_tail(); }, {A, B}, nullptr},
      {"remove current in the middle",
       [&] {
         // With the cursor on b, the removal must return the node that followed it, c, and leave
         // the cursor there.
         lib3d_buffer_registry.cursor = lib3d_buffer_registry.head->next;
         EXPECT_EQ(lib3d_registry_remove_current()->buffer, C);
       },
       {A, C},
       C},
      {"remove current at the tail",
       [&] {
         // Nothing follows the tail, so both the returned node and the cursor become null.
         lib3d_buffer_registry.cursor = lib3d_buffer_registry.tail;
         EXPECT_EQ(lib3d_registry_remove_current(), nullptr);
       },
       {A, B},
       nullptr},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    // GoogleTest runs SetUp and TearDown once for the whole test, so the list is rebuilt by hand
    // between cases; otherwise the removals would pile up.
    TearDown();
    SetUp();
    lib3d_buffer_registry.cursor = lib3d_buffer_registry.head;  // each walk must move it
    // A value other than -1 is planted so that a removal has to reset it. The cases that leave
    // three buffers removed nothing, and the index is not checked for them.
    lib3d_buffer_registry.cached_index = 1;
    test.action();
    EXPECT_EQ(registered(), test.left);
    EXPECT_EQ(cursor_buffer(), test.cursor);
    if (test.left.size() < 3) {
      EXPECT_EQ(lib3d_buffer_registry.cached_index, -1);
    }
  }
}

TEST_F(BufferRegistryListTest, EmptyingTheListLeavesNoHeadOrTailAndFurtherRemovalsDoNothing) {
  // Takes out c, then a, then b, so the last removal meets a node that is head and tail at once.
  lib3d_registry_remove_tail();
  lib3d_unregister_render_buffer(a);
  lib3d_registry_remove_head();
  EXPECT_EQ(lib3d_buffer_registry.head, nullptr);
  EXPECT_EQ(lib3d_buffer_registry.tail, nullptr);
  EXPECT_EQ(lib3d_buffer_registry.count, 0);
  lib3d_registry_remove_head();
  lib3d_registry_remove_tail();
  EXPECT_EQ(lib3d_registry_remove_current(), nullptr);
  lib3d_unregister_device_buffer(first);
  EXPECT_EQ(lib3d_buffer_registry.count, 0);
  // An appended node starts without a buffer. On the empty list it must become both head and tail.
  RegistryNode* node = lib3d_registry_append();
  EXPECT_EQ(node->buffer, nullptr);
  EXPECT_EQ(lib3d_buffer_registry.head, node);
  EXPECT_EQ(lib3d_buffer_registry.tail, node);
}

// Only the effect of a meets the three conditions: its device is the one named, the own-effect
// flag is set and an effect is present. b lacks the flag, c sits on the other device and unknown
// has no effect.
TEST_F(BufferRegistryListTest, EffectsOfTheDeviceWithAnOwnEffectHearOfLossAndReset) {
  RecordingEffect own("own", {"T1", "T2"});
  RecordingEffect unflagged("unflagged");
  RecordingEffect elsewhere("elsewhere");
  own.selected = "T0";  // chosen when the effect was made; the device now validates T1 first
  a.flags = 0x87 | RB_FLAG_OWN_EFFECT;
  a.effect = &own;
  b.flags = 0x87;
  b.effect = &unflagged;
  c.flags = 0x87 | RB_FLAG_OWN_EFFECT;
  c.effect = &elsewhere;
  unknown.flags = 0x87 | RB_FLAG_OWN_EFFECT;  // flag left behind by a failed compile: no effect
  unknown.device = first;
  // Registered last, so the walks over the first device also reach a flagged buffer whose effect
  // is null and have to pass over it.
  lib3d_register_render_buffer(unknown);

  lib3d_effects_lost(first);
  lib3d_effects_reset(first);
  EXPECT_EQ(own.calls,
            (std::vector<std::string>{"OnLostDevice()", "OnResetDevice()",
                                      "FindNextValidTechnique(null)", "SetTechnique(T1)"}));
  EXPECT_EQ(own.selected, "T1");
  EXPECT_TRUE(unflagged.calls.empty());
  EXPECT_TRUE(elsewhere.calls.empty());
  EXPECT_EQ(lib3d_buffer_registry.cursor, nullptr);

  // An effect with no technique the device runs keeps the one it had.
  RecordingEffect none("none", {});
  none.selected = "T0";
  a.effect = &none;
  lib3d_effects_reset(first);
  EXPECT_EQ(none.selected, "T0");
}

// Buffers on a real null-backend device under hardware vertex processing.
class BufferRegistryDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    d3d9_hooks_reset();
    d3d9_hook_select_backend(D3D9_BACKEND_NULL);
    empty_registry();
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS p = {};
    p.Windowed = TRUE;
    p.SwapEffect = D3DSWAPEFFECT_FLIP;
    p.BackBufferWidth = 16;
    p.BackBufferHeight = 16;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_MIXED_VERTEXPROCESSING, &p,
                                &device),
              D3D_OK);
    // The flag is global, so the old value is kept for TearDown. It is set by hand here because
    // the device is made directly and not through lib3d_create_device.
    hardware_before = lib3d_hw_vertex_processing;
    lib3d_hw_vertex_processing = 1;
  }
  // The device buffers are released while they are still registered and before the device goes.
  // The live count is read only after both the device and the Direct3D object are released, so
  // anything left over shows up there.
  void TearDown() override {
    lib3d_release_device_buffers(device);
    for (RenderBuffer& buffer : buffers) {
      std::free(buffer.system_vertices);
      std::free(buffer.system_indices);
    }
    empty_registry();
    device->Release();
    d3d->Release();
    EXPECT_EQ(d3d9_live_object_count(), 0);
    lib3d_hw_vertex_processing = hardware_before;
    d3d9_hooks_reset();
  }

  // A type-3 buffer whose system copies hold a pattern of its own, made and registered as
  // render-buffer creation does under hardware vertex processing.
  RenderBuffer& make_buffer(int32_t vertices, int32_t indices, uint8_t seed) {
    // The array has three entries and the index is not checked, so a test may call this at most
    // three times. The entries never move, so the returned references stay good for the whole
    // test.
    RenderBuffer& b = buffers[made++];
    b.flags = 0x87;
    b.vertex_type = 3;
    b.stride = lib3d_rbuf_stride(3);
    b.vertex_capacity = b.vertex_count = vertices;
    b.index_capacity = b.index_count = indices;
    b.device = device;
    b.system_vertices = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(vertices) * 24));
    b.system_indices = static_cast<uint32_t*>(std::malloc(static_cast<size_t>(indices) * 4));
    // The bytes count up from the seed and wrap at 256, while the indices start at seed times
    // 1000. Seed 2 gives bytes 2, 3, 4 and indices 2000, 2001, so contents swapped between buffers
    // would be noticed.
    for (int32_t i = 0; i < vertices * 24; ++i)
      b.system_vertices[i] = static_cast<uint8_t>(seed + i);
    for (int32_t i = 0; i < indices; ++i) b.system_indices[i] = seed * 1000u + i;
    lib3d_register_render_buffer(b);
    // The last argument says that a system copy exists, which puts the vertex buffer in the
    // default pool like the index buffer below. Direct3D 9 refuses a reset while such buffers are
    // alive.
    EXPECT_TRUE(lib3d_rbuf_create_vertex_buffer(device, 3, vertices, &b.vertex_buffer, true));
    EXPECT_EQ(device->CreateIndexBuffer(indices * 4, 0, D3DFMT_INDEX32, D3DPOOL_DEFAULT,
                                        &b.index_buffer, nullptr),
              D3D_OK);
    return b;
  }

  // The device buffers hold exactly the system copies.
  void expect_device_bytes_match(RenderBuffer& b) {
    void* memory = nullptr;
    // Offset and size 0 lock the whole buffer. A failed assertion leaves only this helper, and the
    // calling test goes on.
    ASSERT_EQ(b.vertex_buffer->Lock(0, 0, &memory, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(std::memcmp(memory, b.system_vertices, static_cast<size_t>(b.vertex_capacity) * 24),
              0);
    b.vertex_buffer->Unlock();
    ASSERT_EQ(b.index_buffer->Lock(0, 0, &memory, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(std::memcmp(memory, b.system_indices, static_cast<size_t>(b.index_capacity) * 4), 0);
    b.index_buffer->Unlock();
  }

  void reset_device() {
    D3DPRESENT_PARAMETERS p = {};
    p.Windowed = TRUE;
    p.SwapEffect = D3DSWAPEFFECT_FLIP;
    p.BackBufferWidth = 16;
    p.BackBufferHeight = 16;
    ASSERT_EQ(device->Reset(&p), D3D_OK) << "a default-pool buffer is still alive";
  }

  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* device = nullptr;
  uint8_t hardware_before = 0;
  RenderBuffer buffers[3];
  int made = 0;
};

TEST_F(BufferRegistryDeviceTest, ReleaseUnlocksAndFreesTheDefaultPoolSoTheDeviceCanReset) {
  RenderBuffer& locked = make_buffer(4, 6, 1);
  RenderBuffer& plain = make_buffer(3, 3, 2);
  // Both buffers of the first record are left locked: the vertices through the engine, the indices
  // by hand with the pointer stored in the record. The release thus has two open locks to close
  // and two pointers to clear.
  lib3d_rbuf_lock(locked);
  ASSERT_NE(locked.locked_vertices, nullptr);
  locked.write_stream = 0;
  void* indices = nullptr;
  locked.index_buffer->Lock(0, 0, &indices, 0);
  locked.locked_indices = static_cast<uint32_t*>(indices);

  lib3d_release_device_buffers(device);
  for (RenderBuffer* b : {&locked, &plain}) {
    EXPECT_EQ(b->vertex_buffer, nullptr);
    EXPECT_EQ(b->index_buffer, nullptr);
    EXPECT_EQ(b->locked_vertices, nullptr);
    EXPECT_EQ(b->locked_indices, nullptr);
  }
  EXPECT_EQ(locked.write_stream, -1);
  reset_device();

  // Restoring makes new device buffers and fills them from the system copies, then closes its own
  // lock, so locked_vertices must be null again afterwards.
  lib3d_restore_device_buffers(device);
  ASSERT_NE(locked.vertex_buffer, nullptr);
  EXPECT_EQ(locked.locked_vertices, nullptr);
  expect_device_bytes_match(locked);
  expect_device_bytes_match(plain);
  EXPECT_EQ(registered(), (std::vector<RenderBuffer*>{&locked, &plain}));
}

TEST_F(BufferRegistryDeviceTest, AFailedRebuildDropsThatBufferAndStillRestoresTheRest) {
  RenderBuffer& first = make_buffer(4, 6, 1);
  RenderBuffer& second = make_buffer(5, 9, 2);
  RenderBuffer& third = make_buffer(2, 3, 3);
  lib3d_release_device_buffers(device);
  reset_device();
  d3d9_hook_fail_nth_creation(1);  // the first buffer's vertex buffer
  // Without its vertex buffer the first record gets no index buffer either and leaves the
  // registry, so the list shrinks from three to two while the walk continues with the second.
  lib3d_restore_device_buffers(device);
  EXPECT_EQ(first.vertex_buffer, nullptr);
  EXPECT_EQ(first.index_buffer, nullptr);
  EXPECT_EQ(registered(), (std::vector<RenderBuffer*>{&second, &third}));
  expect_device_bytes_match(second);
  expect_device_bytes_match(third);
  EXPECT_EQ(lib3d_buffer_registry.cursor, nullptr);

  // Later resets pass the dropped buffer by.
  lib3d_release_device_buffers(device);
  reset_device();
  lib3d_restore_device_buffers(device);
  EXPECT_EQ(first.vertex_buffer, nullptr);
  expect_device_bytes_match(third);
}

TEST_F(BufferRegistryDeviceTest, ALostIndexBufferLeavesTheVerticesRestored) {
  RenderBuffer& b = make_buffer(4, 6, 7);
  lib3d_release_device_buffers(device);
  reset_device();
  d3d9_hook_fail_nth_creation(2);  // the index buffer, after the vertex buffer
  lib3d_restore_device_buffers(device);
  ASSERT_NE(b.vertex_buffer, nullptr);
  EXPECT_EQ(b.index_buffer, nullptr);
  EXPECT_EQ(b.locked_indices, nullptr);
  // Losing only the index buffer does not drop the record, unlike a failed vertex buffer: it stays
  // registered with its vertices.
  EXPECT_EQ(registered(), (std::vector<RenderBuffer*>{&b}));
}

TEST_F(BufferRegistryDeviceTest, VertexBuffersFollowTheTypeTableAndThePoolOfTheSystemCopy) {
  struct Case {
    int32_t type;
    bool system_copy;
    DWORD fvf;
    UINT length;
    D3DPOOL pool;
    DWORD usage;
  };
  // The length is ten vertices times the stride of the type, as in 24 * 10 = 240 bytes for type 3.
  // With a system copy the buffer is dynamic in the default pool; without one it is managed, which
  // Direct3D restores by itself.
  const Case cases[] = {
      {1, false, 0x142, 24 * 10, D3DPOOL_MANAGED, D3DUSAGE_WRITEONLY},
      {2, true, 0x42, 16 * 10, D3DPOOL_DEFAULT, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC},
      {3, false, 0x142, 24 * 10, D3DPOOL_MANAGED, D3DUSAGE_WRITEONLY},
      {5, true, 0x112, 32 * 10, D3DPOOL_DEFAULT, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC},
      {7, false, 0x342, 40 * 10, D3DPOOL_MANAGED, D3DUSAGE_WRITEONLY},
  };
  d3d9_hook_log_calls(true);
  for (const Case& test : cases) {
    SCOPED_TRACE(test.type);
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_TRUE(lib3d_rbuf_create_vertex_buffer(device, test.type, 10, &buffer, test.system_copy));
    char expected[128];
    // For type 2 with a system copy this gives "CreateVertexBuffer(160, 0x208, 0x42, 0)". The log
    // is read before the Release below, because the release of a vertex buffer is logged too and
    // would become the last entry.
    std::snprintf(expected, sizeof expected, "CreateVertexBuffer(%u, 0x%X, 0x%X, %u)", test.length,
                  test.usage, test.fvf, test.pool);
    EXPECT_EQ(d3d9_call_log().back(), expected);
    buffer->Release();
  }
  // The pointer starts out as something other than null, so finding null afterwards proves that
  // the refused call cleared it. It is never dereferenced.
  IDirect3DVertexBuffer9* buffer = reinterpret_cast<IDirect3DVertexBuffer9*>(this);
  EXPECT_FALSE(lib3d_rbuf_create_vertex_buffer(device, 0, 10, &buffer, false));  // no format
  EXPECT_EQ(buffer, nullptr);
  EXPECT_FALSE(lib3d_rbuf_create_vertex_buffer(device, 3, 0, &buffer, false));
}

}  // namespace
