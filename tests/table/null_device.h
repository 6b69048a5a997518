// A fixture that gives the engine context a device on the null Direct3D backend, 32-bit
// textures, and shuts it all down afterwards.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "engine/lib3d.h"
#include "platform/d3d9_hooks.h"
#include "tests/support/engine_rebuild.h"

class NullDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_engine_rebuild(D3D9_BACKEND_NULL, 32, 32);
    ASSERT_EQ(lib3d_create_device(lib3d_context), 1);
    lib3d_option_ref(lib3d_context, "W") = 1;
  }
  void TearDown() override {
    lib3d_shutdown(lib3d_context);
    EXPECT_EQ(d3d9_live_object_count(), 0);
    d3d9_hooks_reset();
  }
  TextureRecord* record(int slot) { return lib3d_texture(slot); }
  // Texel (x, y) of a 32-bit record's first level as 0xAARRGGBB.
  uint32_t texel(const TextureRecord& r, int x, int y) {
    D3DLOCKED_RECT locked;
    EXPECT_EQ(r.texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    uint32_t value = 0;
    std::memcpy(&value, static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch + 4 * x, 4);
    r.texture->UnlockRect(0);
    return value;
  }
};
