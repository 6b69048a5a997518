// The engine's context made afresh on a chosen Direct3D backend for each test, released at the
// end with nothing left alive, and the back buffer read back as 0xRRGGBB values.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/internal/lib3d_context.h"
#include "engine/internal/lib3d_device.h"
#include "platform/d3d9_hooks.h"
#include "tests/support/engine_rebuild.h"

class EngineFixture : public ::testing::Test {
 protected:
  // A fresh context of the given size on the backend, its device not made yet (a test may set
  // states that device creation reads).
  void fresh_context(D3D9BackendKind backend, int32_t width, int32_t height) {
    test_engine_rebuild(backend, width, height);
  }
  // A fresh context and its device; the headless backend fails only without an OpenGL context.
  void start_engine(D3D9BackendKind backend, int32_t width, int32_t height) {
    fresh_context(backend, width, height);
    ASSERT_EQ(lib3d_create_device(c), 1) << "no device on this backend";
  }
  void TearDown() override {
    lib3d_shutdown(c);
    EXPECT_EQ(d3d9_live_object_count(), 0);
    d3d9_hooks_reset();
  }

  // The back buffer as 0xRRGGBB values, rows top down.
  std::vector<uint32_t> screen() {
    std::vector<uint32_t> out;
    D3DLOCKED_RECT locked;
    EXPECT_EQ(c.back_buffer->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    for (int32_t y = 0; y < c.height; ++y) {
      const uint8_t* row = static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch;
      for (int32_t x = 0; x < c.width; ++x) {
        const uint8_t* p = row + 4 * x;
        out.push_back(static_cast<uint32_t>(p[2]) << 16 | p[1] << 8 | p[0]);
      }
    }
    c.back_buffer->UnlockRect();
    return out;
  }

  EngineContext& c = lib3d_context;
};
