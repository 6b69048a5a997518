// Projection, view and world matrices, the ambient colour and the light slots.
#include "engine/internal/lib3d_transform.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/internal/lib3d_context.h"
#include "engine/internal/lib3d_device.h"
#include "engine/internal/lib3d_render_states.h"
#include "platform/d3d9_hooks.h"
#include "tests/support/engine_rebuild.h"

namespace {

// Runs each test on a freshly rebuilt engine with a null-backend device. The tests call the
// engine's setters and then read the results back from the device's recorded state, or from the
// context where the engine keeps its own copy.
class EngineTransformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_engine_rebuild(D3D9_BACKEND_NULL);
    // Set before the device is created, because creation is what builds the render textures.
    lib3d_set_state(LIB3D_STATE_RENDER_TEXTURES, c, 38);
    ASSERT_EQ(lib3d_create_device(c), 1);  // 1024 x 768 as at construction
  }
  void TearDown() override {
    // The engine shuts down first, while the hooks its device was created under are still in
    // force.
    lib3d_shutdown(c);
    d3d9_hooks_reset();
  }
  const D3D9DeviceState& state() { return *d3d9_device_state(c.device); }
  // A reference to the one global context, so all tests work on the same object and rely on the
  // rebuild in SetUp.
  EngineContext& c = lib3d_context;
};

// A point through the device's view then projection, divided by w.
void project(const D3DMATRIX& view, const D3DMATRIX& projection, const float in[3], float out[3]) {
  // Row vectors, as Direct3D uses them: the input's w is taken as 1, so row 3 of the view adds the
  // translation.
  float v[4], p[4];
  for (int col = 0; col < 4; ++col)
    v[col] =
        in[0] * view.m[0][col] + in[1] * view.m[1][col] + in[2] * view.m[2][col] + view.m[3][col];
  for (int col = 0; col < 4; ++col)
    p[col] = v[0] * projection.m[0][col] + v[1] * projection.m[1][col] +
             v[2] * projection.m[2][col] + v[3] * projection.m[3][col];
  // With _34 = 1 and _44 = 0, p[3] is the view-space z, so the point must not lie at depth 0.
  for (int i = 0; i < 3; ++i) out[i] = p[i] / p[3];
}

TEST_F(EngineTransformTest, ProjectionMatchesHandComputedValues) {
  lib3d_set_projection(c);
  const D3DMATRIX& m = state().projection;
  // fov = 2 atan(768 / 1536): cot(fov / 2) = 2; aspect 4 / 3.
  EXPECT_NEAR(2.0 * std::atan(0.5) * 180.0 / M_PI, 53.13, 0.01);
  EXPECT_NEAR(m._22, 2.0f, 1e-5f);
  EXPECT_NEAR(m._11, 1.5f, 1e-5f);
  // Near plane 0.1 and far plane 3000: _33 = far / (far - near), and _43 = -near * _33 puts the
  // near plane at depth 0.
  EXPECT_NEAR(m._33, 3000.0f / 2999.9f, 1e-5f);
  EXPECT_NEAR(m._43, -0.1f * 3000.0f / 2999.9f, 1e-5f);
  EXPECT_EQ(m._34, 1.0f);
  EXPECT_EQ(m._44, 0.0f);
  // Setting the projection also resets the world and view matrices on the device.
  EXPECT_EQ(state().world._11, 1.0f);
  EXPECT_EQ(state().view._22, 1.0f);
}

TEST_F(EngineTransformTest, AspectInARenderTextureFollowsOptionM) {
  c.camera.horizontal_scale = 0.75f;
  lib3d_set_state(LIB3D_STATE_TARGET, c, 38);
  lib3d_set_state(LIB3D_STATE_RENDER_TEXTURES, c, 37);  // M = 0
  lib3d_set_projection(c);
  EXPECT_NEAR(state().projection._11, 2.0f, 1e-5f);     // aspect 1
  lib3d_set_state(LIB3D_STATE_RENDER_TEXTURES, c, 36);  // M = 1
  lib3d_set_projection(c);
  EXPECT_NEAR(state().projection._11, 2.0f / (1024.0f * 0.75f / 768.0f), 1e-5f);
  lib3d_set_state(LIB3D_STATE_TARGET, c, 13);
}

TEST_F(EngineTransformTest, ViewFlipsTheYAxisAndPointsLandWhereExpected) {
  Matrix4x4 identity;
  mat_identity(identity);
  lib3d_set_view(c, identity);
  EXPECT_EQ(state().view._22, -1.0f);
  lib3d_set_projection(c);  // resets the view to identity on the device
  Matrix4x4 moved;
  mat_identity(moved);
  moved.m[13] = 10.0f;  // translate y by 10
  // Must follow lib3d_set_projection, which would otherwise wipe this view. The flip negates the
  // translation too, hence _42 = -10.
  lib3d_set_view(c, moved);
  EXPECT_EQ(state().view._42, -10.0f);
  const float point[3] = {10.0f, 10.0f, 100.0f};
  float out[3];
  project(state().view, state().projection, point, out);
  EXPECT_NEAR(out[0], 1.5f * 10.0f / 100.0f, 1e-5f);
  // View y is 10 * -1 - 10 = -20; scaled by 2 and divided by z = 100 it gives -0.4.
  EXPECT_NEAR(out[1], 2.0f * -20.0f / 100.0f, 1e-5f);  // engine y 20 is device y -20
  EXPECT_GT(out[2], 0.0f);
  EXPECT_LT(out[2], 1.0f);
  lib3d_set_world(c, moved);
  // The world matrix is passed on without the flip; only the view carries it.
  EXPECT_EQ(state().world._42, 10.0f);
}

TEST_F(EngineTransformTest, AmbientColourPacksChannels) {
  lib3d_set_ambient(c, 1.0f, 0.5f, 0.0f);
  // 0.5 * 255 = 127.5 is cut to 0x7F, not rounded up, and alpha is filled with 0xFF. The context
  // keeps the exact float.
  EXPECT_EQ(state().render_states[D3DRS_AMBIENT], 0x00FF7F00u);
  EXPECT_EQ(c.ambient[1], 0.5f);
}

TEST_F(EngineTransformTest, LightsAreRecordedAndDisablingRestoresTheStoredColour) {
  lib3d_set_directional_light(c, 2, 0, 0, 2, 0.5f, 0.5f, 0.5f);
  // The direction (0, 0, 2) is normalised to length 1 and kept in the position field.
  EXPECT_EQ(c.lights[2].position[2], 1.0f);
  EXPECT_EQ(c.lights[2].directional, 1);
  EXPECT_TRUE(c.light_defined[2]);
  EXPECT_EQ(state().lights[2].light.Type, D3DLIGHT_DIRECTIONAL);
  // Specular stays at full white although the light's colour is 0.5.
  EXPECT_EQ(state().lights[2].light.Specular.r, 1.0f);
  lib3d_set_point_light(c, 9, 1, 2, 3, 0.2f, 0.4f, 0.6f, 0.05f, 80.0f);
  EXPECT_EQ(state().lights[9].light.Range, 80.0f);
  EXPECT_EQ(state().lights[9].light.Attenuation0, 1.0f);
  EXPECT_EQ(state().lights[9].light.Position.y, 2.0f);
  // Switched on by hand in both the context and the device, so that disabling has to clear both.
  c.lights[9].enabled = 1;
  c.device->LightEnable(9, TRUE);
  c.lights[9].current_colour[0] = 0.9f;  // a caller dimmed or tinted it
  lib3d_disable_light(c, 9);
  EXPECT_EQ(c.lights[9].enabled, 0);
  EXPECT_EQ(c.lights[9].current_colour[0], 0.2f);
  EXPECT_FALSE(state().lights[9].enabled);
  // Disabling keeps the slot's definition; only the enabled flags and the current colour change.
  EXPECT_TRUE(c.light_defined[9]);
  // Out-of-range slots are refused instead of writing past the table.
  lib3d_set_point_light(c, LIB3D_LIGHT_SLOTS, 0, 0, 0, 1, 1, 1, 0, 1);
  lib3d_disable_light(c, -1);
}

}  // namespace
