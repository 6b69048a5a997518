// Device creation, the frame cycle with lost-device recovery, and screenshots, over the null
// backend's scripted answers (and the headless GL backend for the screenshot's pixels).
#include "engine/internal/lib3d_device.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/internal/lib3d_buffer_registry.h"
#include "engine/internal/lib3d_context.h"
#include "engine/internal/lib3d_rbuf.h"
#include "engine/internal/lib3d_render_states.h"
#include "engine/internal/lib3d_texmgr.h"
#include "engine/internal/lib3d_transform.h"
#include "imaging/imaging.h"
#include "platform/d3d9_hooks.h"
#include "tests/support/engine_rebuild.h"
#include "tests/support/recording_effect.h"
#include "tests/support/temp_folder.h"

namespace {

// Starts from a 64 by 48 context without a device, so a test can script refusals, capabilities and
// states before it calls lib3d_create_device. TearDown also runs after a failed creation, so the
// shutdown has to cope with a context that has no device.
class EngineDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override { test_engine_rebuild(D3D9_BACKEND_NULL, 64, 48); }
  void TearDown() override {
    lib3d_shutdown(c);
    EXPECT_EQ(d3d9_live_object_count(), 0);
    d3d9_hooks_reset();
  }
  // Needs a device. It looks the state up through c.device at each call, so it follows a device
  // made anew within the test.
  const D3D9DeviceState& state() { return *d3d9_device_state(c.device); }
  EngineContext& c = lib3d_context;
};

TEST_F(EngineDeviceTest, CreatesTheDeviceWithItsPresentationAndCaps) {
  ASSERT_EQ(lib3d_create_device(c), 1);
  ASSERT_NE(c.device, nullptr);
  EXPECT_EQ(c.adapter, 0);
  EXPECT_EQ(lib3d_default_device, c.device);
  EXPECT_EQ(lib3d_default_context, &c);
  const D3DPRESENT_PARAMETERS& p = c.present_parameters;
  EXPECT_TRUE(p.Windowed);
  EXPECT_EQ(p.SwapEffect, D3DSWAPEFFECT_FLIP);
  EXPECT_EQ(p.AutoDepthStencilFormat, D3DFMT_D24X8);  // the layer offers no D32
  EXPECT_EQ(p.BackBufferFormat, D3DFMT_X8R8G8B8);
  EXPECT_EQ(p.BackBufferWidth, 64u);
  EXPECT_EQ(p.Flags, D3DPRESENTFLAG_LOCKABLE_BACKBUFFER);
  EXPECT_EQ(p.PresentationInterval, D3DPRESENT_INTERVAL_ONE);
  // Creation overwrites the default 256 of this option with the width reported by the device.
  EXPECT_EQ(lib3d_get_option(c, "D"), 4096);  // the device's largest texture width
  EXPECT_EQ(lib3d_hw_vertex_processing, 0);   // default caps have vertex shader 1.1
  EXPECT_EQ(c.render_target, LIB3D_TARGET_BACK_BUFFER);
  EXPECT_NE(c.back_buffer, nullptr);
  EXPECT_NE(c.black_texture, nullptr);
  EXPECT_NE(c.white_texture, nullptr);
  EXPECT_NE(c.face_buffer_textured, nullptr);
  EXPECT_EQ(state().render_states[D3DRS_LIGHTING], FALSE);
  EXPECT_EQ(state().render_states[D3DRS_CULLMODE], D3DCULL_CCW);
  EXPECT_EQ(state().sampler_states[1][D3DSAMP_MINFILTER], D3DTEXF_LINEAR);
  EXPECT_EQ(c.viewport.Width, 64u);
}

TEST_F(EngineDeviceTest, DepthFormatFallsBackPastRefusedFormats) {
  d3d9_hook_refuse_format(D3DFMT_D24X8, true);
  ASSERT_EQ(lib3d_create_device(c), 1);
  EXPECT_EQ(c.present_parameters.AutoDepthStencilFormat, D3DFMT_D16);
}

// Creates the device twice under the same capabilities, first as they stand and then with hardware
// vertex processing switched off by state, so the second result can only come from the state.
TEST_F(EngineDeviceTest, VertexProcessingFollowsCapsAndOptionR) {
  D3DCAPS9 caps = {};
  caps.MaxTextureWidth = 2048;
  caps.MaxSimultaneousTextures = 2;
  caps.VertexShaderVersion = D3DVS_VERSION(3, 0);
  // Pixel shader 1.4 lies between the two levels checked below: the flag for 1.4 must be set and
  // the one for 2.0 must stay clear.
  caps.PixelShaderVersion = D3DPS_VERSION(1, 4);
  caps.TextureOpCaps = D3DTEXOPCAPS_DOTPRODUCT3;
  d3d9_hook_override_caps(&caps);
  ASSERT_EQ(lib3d_create_device(c), 1);
  EXPECT_EQ(lib3d_hw_vertex_processing, 1);
  EXPECT_NE(d3d9_device_behaviour(c.device) & D3DCREATE_MIXED_VERTEXPROCESSING, 0u);
  EXPECT_NE(d3d9_device_behaviour(c.device) & D3DCREATE_FPU_PRESERVE, 0u);
  EXPECT_EQ(lib3d_cap_multitexture, 1);
  EXPECT_EQ(lib3d_cap_dot3, 1);
  EXPECT_EQ(lib3d_cap_ps14, 1);
  EXPECT_EQ(lib3d_cap_ps20, 0);
  // The old device is shut down first, because a creation with a live device resets that device
  // instead of choosing the vertex processing afresh.
  lib3d_shutdown(c);
  lib3d_set_state(LIB3D_STATE_HW_VERTEX_PROCESSING, c, 0);
  ASSERT_EQ(lib3d_create_device(c), 1);
  EXPECT_EQ(lib3d_hw_vertex_processing, 0);
  EXPECT_NE(d3d9_device_behaviour(c.device) & D3DCREATE_SOFTWARE_VERTEXPROCESSING, 0u);
}

TEST_F(EngineDeviceTest, RefusedHardwareDeviceFallsBackToTheReferenceDevice) {
  d3d9_hook_fail_device_creation(1);
  ASSERT_EQ(lib3d_create_device(c), 1);
  EXPECT_EQ(d3d9_device_type(c.device), D3DDEVTYPE_REF);
  // The comparison is for equality, so the reference device must carry no further creation flag,
  // not even the one that preserves the floating-point state.
  EXPECT_EQ(d3d9_device_behaviour(c.device), D3DCREATE_SOFTWARE_VERTEXPROCESSING);
}

TEST_F(EngineDeviceTest, TheReferenceDeviceKeepsTheHardwareVertexProcessingChoice) {
  D3DCAPS9 caps = {};
  caps.MaxTextureWidth = 2048;
  caps.VertexShaderVersion = D3DVS_VERSION(2, 0);
  d3d9_hook_override_caps(&caps);
  d3d9_hook_fail_device_creation(1);
  ASSERT_EQ(lib3d_create_device(c), 1);
  EXPECT_EQ(d3d9_device_type(c.device), D3DDEVTYPE_REF);
  EXPECT_EQ(lib3d_hw_vertex_processing, 1);
  // The shadow buffer has system copies only under hardware vertex processing, so their presence
  // shows that the choice reached the buffers as well as the flag.
  EXPECT_NE(c.builtin_shadow_buffer.system_vertices, nullptr);
}

TEST_F(EngineDeviceTest, ClearResetsBothTextureStages) {
  ASSERT_EQ(lib3d_create_device(c), 1);
  for (DWORD stage = 0; stage < 2; ++stage) {
    for (D3DTEXTURESTAGESTATETYPE type : {D3DTSS_COLOROP, D3DTSS_ALPHAOP, D3DTSS_COLORARG1,
                                          D3DTSS_COLORARG2, D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2})
      c.device->SetTextureStageState(stage, type, D3DTOP_ADD);
  }
  lib3d_clear(c);
  struct Expected {
    DWORD stage;
    D3DTEXTURESTAGESTATETYPE type;
    DWORD value;
  };
  const Expected expected[] = {
      {0, D3DTSS_COLOROP, D3DTOP_MODULATE}, {0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
      {0, D3DTSS_COLORARG2, D3DTA_DIFFUSE}, {0, D3DTSS_ALPHAOP, D3DTOP_MODULATE},
      {0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE}, {0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE},
      {1, D3DTSS_COLOROP, D3DTOP_DISABLE},  {1, D3DTSS_COLORARG1, D3DTA_TEXTURE},
      {1, D3DTSS_COLORARG2, D3DTA_CURRENT}, {1, D3DTSS_ALPHAOP, D3DTOP_DISABLE},
      {1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE}, {1, D3DTSS_ALPHAARG2, D3DTA_CURRENT},
  };
  for (const Expected& e : expected)
    EXPECT_EQ(state().stage_states[e.stage][e.type], e.value) << e.stage << " " << e.type;
}

TEST_F(EngineDeviceTest, BothDevicesRefusedGivesZero) {
  // Creation tries the hardware device and then the reference device, so two refusals use up both
  // attempts.
  d3d9_hook_fail_device_creation(2);
  EXPECT_EQ(lib3d_create_device(c), 0);
  EXPECT_EQ(c.device, nullptr);
}

TEST_F(EngineDeviceTest, RenderTextureSizesAreClampedToTheLargestTexture) {
  D3DCAPS9 caps = {};
  // The default sizes include 256, as the next test shows for the second texture, so a limit of
  // 128 forces a real cut there and leaves the first at its size.
  caps.MaxTextureWidth = 128;
  caps.MaxSimultaneousTextures = 2;
  caps.VertexShaderVersion = D3DVS_VERSION(1, 1);
  d3d9_hook_override_caps(&caps);
  lib3d_set_state(LIB3D_STATE_RENDER_TEXTURES, c, 41);
  ASSERT_EQ(lib3d_create_device(c), 1);
  ASSERT_EQ(c.render_to_texture, 1);
  // State value 41 asks for four textures, and the other tests use 38, 39 and 40 for one, two and
  // three. The entry after the last must stay null.
  ASSERT_EQ(c.render_texture_count, 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(c.render_texture_size[i], 128) << i;
    EXPECT_NE(c.render_surfaces[i], nullptr);
    EXPECT_EQ(c.render_viewports[i].Width, 128u);
  }
  EXPECT_EQ(c.render_textures[4], nullptr);
  EXPECT_EQ(c.render_texture_format, D3DFMT_A8R8G8B8);
  EXPECT_EQ(c.render_texture_depth_format, D3DFMT_D24S8);
}

TEST_F(EngineDeviceTest, DefaultRenderTextureSizesHalveTheFirst) {
  lib3d_set_state(LIB3D_STATE_RENDER_TEXTURES, c, 39);
  // Refusing the format with alpha makes the creation fall back to the one without.
  d3d9_hook_refuse_format(D3DFMT_A8R8G8B8, true);
  ASSERT_EQ(lib3d_create_device(c), 1);
  EXPECT_EQ(c.render_texture_size[0], 128);
  EXPECT_EQ(c.render_texture_size[1], 256);
  EXPECT_EQ(c.render_texture_format, D3DFMT_X8R8G8B8);
}

TEST_F(EngineDeviceTest, AFailedRenderTextureSwitchesTheFeatureOffAndReleasesAll) {
  lib3d_set_state(LIB3D_STATE_RENDER_TEXTURES, c, 40);
  // Creations: two face buffers, the shadow buffer's vertex and index buffers, black and white
  // textures, then texture 0, depth 0, texture 1.
  d3d9_hook_fail_nth_creation(9);
  ASSERT_EQ(lib3d_create_device(c), 1);
  EXPECT_EQ(c.render_to_texture, 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(c.render_textures[i], nullptr);
    EXPECT_EQ(c.render_surfaces[i], nullptr);
    EXPECT_EQ(c.render_depth_surfaces[i], nullptr);
  }
  // With the feature off, selecting a render texture is refused with 0 and the target stays the
  // back buffer.
  EXPECT_EQ(lib3d_set_state(LIB3D_STATE_TARGET, c, 38), 0);
  EXPECT_EQ(c.render_target, LIB3D_TARGET_BACK_BUFFER);
}

TEST_F(EngineDeviceTest, TheShadowBufferIsMadeWithTheDeviceAndDestroyedAtShutdown) {
  while (lib3d_buffer_registry.count > 0) lib3d_registry_remove_head();
  ASSERT_EQ(lib3d_create_device(c), 1);
  ASSERT_EQ(c.shadow_buffer, &c.builtin_shadow_buffer);
  // The reference points into the context, not to an allocation of its own, so the record can
  // still be inspected after the shutdown has released its device buffers.
  const RenderBuffer& shadow = *c.shadow_buffer;
  EXPECT_EQ(shadow.flags, 0x87u);
  EXPECT_EQ(shadow.vertex_type, 3);
  EXPECT_EQ(shadow.vertex_capacity, LIB3D_SHADOW_BUFFER_SIZE);
  EXPECT_EQ(shadow.index_capacity, LIB3D_SHADOW_BUFFER_SIZE);
  EXPECT_EQ(shadow.device, c.device);
  EXPECT_EQ(shadow.context, &c);
  EXPECT_NE(shadow.vertex_buffer, nullptr);
  EXPECT_NE(shadow.index_buffer, nullptr);
  // The count can be exact because the global registry was emptied before the device was created.
  ASSERT_EQ(lib3d_buffer_registry.count, 1);
  EXPECT_EQ(lib3d_buffer_registry.head->buffer, &c.builtin_shadow_buffer);
  lib3d_shutdown(c);
  EXPECT_EQ(c.shadow_buffer, nullptr);
  EXPECT_EQ(c.builtin_shadow_buffer.vertex_buffer, nullptr);
  EXPECT_EQ(lib3d_buffer_registry.count, 0);
}

// Scripts three lost frames followed by the state in which a reset is possible. The lost frames
// must change nothing, the fourth recovers without drawing, and only the fifth opens a scene.
TEST_F(EngineDeviceTest, LostDeviceIsLeftAloneThenRecoveredAndTheNextFrameDraws) {
  lib3d_set_state(LIB3D_STATE_RENDER_TEXTURES, c, 39);
  ASSERT_EQ(lib3d_create_device(c), 1);
  ASSERT_EQ(c.render_to_texture, 1);
  lib3d_set_point_light(c, 3, 1, 2, 3, 1.0f, 0.5f, 0.25f, 0.1f, 50.0f);
  // Light 3 is switched on both in the context's record and on the device, while light 5 is
  // defined but off. The recovery therefore has to bring back a definition and a switch that
  // differ between the two.
  c.lights[3].enabled = 1;
  c.device->LightEnable(3, TRUE);
  lib3d_set_directional_light(c, 5, 0, 0, 2, 1, 1, 1);
  lib3d_disable_light(c, 5);

  const int lost_frames = 3;
  d3d9_hook_script_loss(c.device, lost_frames);
  // The pointers and the live count are noted after the setup, so any release or new object during
  // the lost frames shows up against them.
  IDirect3DSurface9* back_buffer = c.back_buffer;
  IDirect3DTexture9* texture = c.render_textures[1];
  const int live = d3d9_live_object_count();
  for (int frame = 0; frame < lost_frames; ++frame) {
    EXPECT_FALSE(lib3d_begin_frame(c));
    EXPECT_EQ(c.back_buffer, back_buffer);
    EXPECT_EQ(c.render_textures[1], texture);
    EXPECT_EQ(d3d9_live_object_count(), live);
    EXPECT_TRUE(state().lights[3].defined);  // no reset yet: the device kept its state
  }

  // Not reset: the recovery runs and the frame is still not drawn.
  EXPECT_FALSE(lib3d_begin_frame(c));
  // The reset only succeeds when every default-pool object was released first.
  EXPECT_EQ(c.device->TestCooperativeLevel(), D3D_OK);
  // An equal count means that as many objects were made again as had been released: a larger one
  // would point to a leak, a smaller one to something not rebuilt.
  EXPECT_EQ(d3d9_live_object_count(), live);
  EXPECT_NE(c.back_buffer, nullptr);
  EXPECT_NE(c.render_surfaces[0], nullptr);
  EXPECT_NE(c.render_surfaces[1], nullptr);
  EXPECT_EQ(c.render_target, LIB3D_TARGET_BACK_BUFFER);
  EXPECT_EQ(c.saved_target, nullptr);
  EXPECT_EQ(state().render_states[D3DRS_LIGHTING], FALSE);
  EXPECT_EQ(state().sampler_states[0][D3DSAMP_MAGFILTER], D3DTEXF_LINEAR);
  EXPECT_EQ(state().render_target, c.back_buffer);
  EXPECT_TRUE(state().lights[3].defined);
  EXPECT_TRUE(state().lights[3].enabled);
  EXPECT_EQ(state().lights[3].light.Type, D3DLIGHT_POINT);
  EXPECT_FLOAT_EQ(state().lights[3].light.Diffuse.g, 0.5f);
  EXPECT_FLOAT_EQ(state().lights[3].light.Attenuation1, 0.1f);
  EXPECT_TRUE(state().lights[5].defined);
  EXPECT_FALSE(state().lights[5].enabled);
  // The direction was given as (0, 0, 2), so a z of 1 shows that the stored light has unit length.
  EXPECT_FLOAT_EQ(state().lights[5].light.Direction.z, 1.0f);

  ASSERT_TRUE(lib3d_begin_frame(c));
  EXPECT_TRUE(state().in_scene);
  const uint64_t draws = d3d9_draw_count(c.device);
  const float triangle[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  c.device->SetFVF(D3DFVF_XYZ);
  // Three vertices of three floats each, 12 bytes apart, make one triangle and so one more counted
  // draw.
  c.device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, 12);
  EXPECT_EQ(d3d9_draw_count(c.device), draws + 1);
  lib3d_end_frame(c);
  EXPECT_FALSE(state().in_scene);
}

// A creation on a context that already has a device keeps that device and resets it to the new
// size.
TEST_F(EngineDeviceTest, SecondCreationResetsWithTheNewSizeAndKeepsLights) {
  ASSERT_EQ(lib3d_create_device(c), 1);
  lib3d_set_directional_light(c, 0, 1, 0, 0, 1, 1, 1);
  // Only the record is switched on here, not the device, so the enabled light found after the
  // reset must have been set from the record.
  c.lights[0].enabled = 1;
  c.width = 80;
  c.height = 60;
  ASSERT_EQ(lib3d_create_device(c), 1);
  EXPECT_EQ(c.viewport.Width, 80u);
  EXPECT_TRUE(state().lights[0].enabled);
  EXPECT_TRUE(c.light_defined[0]);
}

TEST_F(EngineDeviceTest, FrameEndReturnsToTheBackBufferAndSkipsManagersWithoutSlots) {
  lib3d_set_state(LIB3D_STATE_RENDER_TEXTURES, c, 38);
  ASSERT_EQ(lib3d_create_device(c), 1);
  // A record with two dirty rectangles in the main manager; the second manager has no table.
  TextureRecord* record = lib3d_texmgr_reset_slot(*c.textures, 7);
  list_append_quad(record->dirty_rects, 4, 5, 10, 12);
  list_append_quad(record->dirty_rects, 0, 8, 6, 20);
  // A manager without a slot table must be passed over at the end of the frame. The main manager's
  // record shows that the same step still empties its dirty rectangles.
  ASSERT_EQ(c.textures_second->slots, nullptr);

  ASSERT_TRUE(lib3d_begin_frame(c));
  // The render texture is left selected on purpose, so that returning to the back buffer is up to
  // lib3d_end_frame alone.
  lib3d_set_state(LIB3D_STATE_TARGET, c, 38);
  EXPECT_NE(state().render_target, c.back_buffer);
  lib3d_end_frame(c);
  EXPECT_EQ(c.render_target, LIB3D_TARGET_BACK_BUFFER);
  EXPECT_EQ(state().render_target, c.back_buffer);
  EXPECT_EQ(c.saved_target, nullptr);
  EXPECT_EQ(record->dirty_rects.count, 0);
}

TEST_F(EngineDeviceTest, PresentMeasuresTheFrameRateFromTheFrameStart) {
  ASSERT_EQ(lib3d_create_device(c), 1);
  // Zeroed first, so that the 60 found after the frame start must have been put there by
  // lib3d_begin_frame.
  c.frames_per_second = 0.0f;
  ASSERT_TRUE(lib3d_begin_frame(c));
  EXPECT_EQ(c.frames_per_second, 60.0f);
  // Copied because lib3d_present moves the global counter on to the time of the present. The
  // difference below is then the length of this frame.
  const int64_t started = lib3d_frame_counter;
  usleep(40000);
  lib3d_end_frame(c);
  lib3d_present(c);
  // At least 40 ms from the frame's start to its present: at most 25 frames a second.
  EXPECT_GT(c.frames_per_second, 0.0f);
  // 1000 / 40 gives 25, and a sleep can only run longer than asked, which makes this an upper
  // bound.
  EXPECT_LE(c.frames_per_second, 25.0f);
  const double milliseconds = double(lib3d_frame_counter - started) * 1000.0 / lib3d_perf_frequency;
  EXPECT_FLOAT_EQ(c.frames_per_second, float(1000.0 / milliseconds));
}

TEST_F(EngineDeviceTest, ScreenshotNamesCountFromTheFirstFreeNumber) {
  char name[64];
  const std::pair<int32_t, const char*> cases[] = {
      {0, "shot0000.png"}, {12, "shot0012.png"}, {999, "shot0999.png"}, {1000, "shot1000.png"}};
  for (const auto& [n, expected] : cases) {
    // The number is padded to four digits, and the cases include 999 and 1000, where the padding
    // runs out.
    lib3d_screenshot_name(name, sizeof name, "shot", n);
    EXPECT_STREQ(name, expected);
  }
}

// ---- Recovery of effects and render buffers, checked call by call -------------------------------

template <typename... Args>
std::string call(const char* format, Args... args) {
  // Text beyond 159 characters is cut off, so a longer expected call would no longer match the
  // log.
  char line[160];
  std::snprintf(line, sizeof line, format, args...);
  return line;
}

void append(std::vector<std::string>& to, const std::vector<std::string>& lines) {
  to.insert(to.end(), lines.begin(), lines.end());
}

// With hardware vertex processing (parameter true) and without: one render texture, a lit and an
// unlit light, a built-in effect in slot 7 and a registered buffer with an own effect.
class EngineRecoveryTest : public EngineDeviceTest, public ::testing::WithParamInterface<bool> {
 protected:
  // Four vertices and six indices form two triangles that share an edge.
  static constexpr int32_t kVertices = 4;
  static constexpr int32_t kIndices = 6;

  void SetUp() override {
    // The base only rebuilds the context, so capabilities and states can still be set before the
    // device is made. The registry is emptied as well, because the tests expect exactly two
    // buffers in it.
    EngineDeviceTest::SetUp();
    while (lib3d_buffer_registry.count > 0) lib3d_registry_remove_head();
    hardware = GetParam();
    D3DCAPS9 caps = {};
    caps.MaxTextureWidth = 128;
    caps.MaxSimultaneousTextures = 2;
    // Version 2.0 switches hardware vertex processing on and 1.1 leaves it off, so the parameter
    // decides through the capabilities, as in normal use.
    caps.VertexShaderVersion = hardware ? D3DVS_VERSION(2, 0) : D3DVS_VERSION(1, 1);
    d3d9_hook_override_caps(&caps);
    lib3d_set_state(LIB3D_STATE_RENDER_TEXTURES, c, 38);
    ASSERT_EQ(lib3d_create_device(c), 1);
    ASSERT_EQ(lib3d_hw_vertex_processing, hardware ? 1 : 0);
    ASSERT_EQ(c.render_to_texture, 1);
    lib3d_set_point_light(c, 3, 1, 2, 3, 1.0f, 0.5f, 0.25f, 0.1f, 50.0f);
    c.lights[3].enabled = 1;
    c.device->LightEnable(3, TRUE);
    lib3d_set_directional_light(c, 5, 0, 0, 2, 1, 1, 1);
    lib3d_disable_light(c, 5);
    // The slot points to a member of the fixture. Its release at shutdown is counted in TearDown
    // rather than left to the slot.
    c.effects[7] = &builtin;
    make_buffer();
  }

  void TearDown() override {
    // The base part goes first, since its shutdown makes the release counted below. The registry
    // is emptied at the end so that the global list keeps no pointer to the buffer of this
    // fixture.
    EngineDeviceTest::TearDown();
    EXPECT_EQ(builtin.releases, 1);  // the shutdown releases the built-in slots
    EXPECT_EQ(c.effects[7], nullptr);
    std::free(buffer.system_vertices);
    std::free(buffer.system_indices);
    while (lib3d_buffer_registry.count > 0) lib3d_registry_remove_head();
  }

  // Made as render-buffer creation makes it: system copies only under hardware vertex
  // processing, whose buffers then live in the default pool.
  void make_buffer() {
    buffer.flags = 0x87 | RB_FLAG_OWN_EFFECT;
    buffer.vertex_type = 3;
    buffer.stride = 24;
    buffer.vertex_capacity = buffer.vertex_count = kVertices;
    buffer.index_capacity = buffer.index_count = kIndices;
    buffer.device = c.device;
    buffer.context = &c;
    buffer.effect = &own;
    // The bytes run 1, 8, 15 and so on, cut to eight bits: the last one, at position 95, is 666 -
    // 512 = 154.
    for (int32_t i = 0; i < kVertices * 24; ++i) vertices[i] = static_cast<uint8_t>(i * 7 + 1);
    const uint32_t indices[kIndices] = {0, 1, 2, 0, 2, 3};
    // The local array hides the member of the same name, so the member is reached through this. It
    // keeps the contents for the comparison after the recovery.
    std::memcpy(this->indices, indices, sizeof indices);
    // Without hardware vertex processing there are no system copies, and the managed pool carries
    // the contents over the reset.
    if (hardware) {
      buffer.system_vertices = static_cast<uint8_t*>(std::malloc(sizeof vertices));
      buffer.system_indices = static_cast<uint32_t*>(std::malloc(sizeof indices));
      std::memcpy(buffer.system_vertices, vertices, sizeof vertices);
      std::memcpy(buffer.system_indices, indices, sizeof indices);
    }
    lib3d_register_render_buffer(buffer);
    ASSERT_TRUE(
        lib3d_rbuf_create_vertex_buffer(c.device, 3, kVertices, &buffer.vertex_buffer, hardware));
    ASSERT_EQ(c.device->CreateIndexBuffer(sizeof indices, 0, D3DFMT_INDEX32,
                                          hardware ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED,
                                          &buffer.index_buffer, nullptr),
              D3D_OK);
    // The contents are also written into the device buffers, which in the software case are the
    // only ones. The unlock goes straight to Direct3D, so the pointer in the record must be
    // cleared by hand or the buffer would still look locked.
    lib3d_rbuf_lock(buffer);
    ASSERT_NE(buffer.locked_vertices, nullptr);
    std::memcpy(buffer.locked_vertices, vertices, sizeof vertices);
    buffer.vertex_buffer->Unlock();
    buffer.locked_vertices = nullptr;
    void* memory = nullptr;
    ASSERT_EQ(buffer.index_buffer->Lock(0, 0, &memory, 0), D3D_OK);
    std::memcpy(memory, indices, sizeof indices);
    buffer.index_buffer->Unlock();
  }

  // The device's own shadow buffer was registered first, at creation; the test's buffer follows.
  std::vector<std::string> release_buffer_calls() {
    // Managed buffers survive a reset, so the software case expects no calls. Otherwise there are
    // two pairs, the shadow buffer's and then the test's, with the index buffer before the vertex
    // buffer.
    if (!hardware) return {};
    return {"IndexBuffer::Release()", "VertexBuffer::Release()", "IndexBuffer::Release()",
            "VertexBuffer::Release()"};
  }
  static std::vector<std::string> restore_calls(int32_t vertices, int32_t indices) {
    // Both buffers are created before either is filled. For the test's buffer the sizes are 4 * 24
    // = 96 and 6 * 4 = 24 bytes. The index lock carries no flags, while the vertex lock discards
    // the old contents.
    return {
        call("CreateVertexBuffer(%u, 0x%X, 0x%X, %u)", vertices * 24,
             D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, 0x142u, D3DPOOL_DEFAULT),
        call("CreateIndexBuffer(%u, 0x0, %u, %u)", indices * 4, D3DFMT_INDEX32, D3DPOOL_DEFAULT),
        call("VertexBuffer::Lock(0, 0, 0x%X)", D3DLOCK_DISCARD | D3DLOCK_NO_DIRTY_UPDATE),
        "VertexBuffer::Unlock()",
        "IndexBuffer::Lock(0, 0, 0x0)",
        "IndexBuffer::Unlock()"};
  }
  std::vector<std::string> restore_buffer_calls() {
    if (!hardware) return {};
    // Restoring follows the order of registration, so the shadow buffer's six calls come before
    // those of the test's buffer.
    std::vector<std::string> calls =
        restore_calls(LIB3D_SHADOW_BUFFER_SIZE, LIB3D_SHADOW_BUFFER_SIZE);
    append(calls, restore_calls(kVertices, kIndices));
    return calls;
  }
  std::vector<std::string> release_render_texture_calls() {
    // State 38 gives one render texture, so there is one set of releases. The level surface holds
    // a reference of its own, which is why it has a separate release after the texture's.
    return {"Texture::Release()", "Surface::Release(texture level)",
            "Surface::Release(depth surface)"};
  }
  std::vector<std::string> make_render_texture_calls() {
    return {call("CreateTexture(128, 128, 1, 0x%X, %u, %u)", D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                 D3DPOOL_DEFAULT),
            "Texture::GetSurfaceLevel(0)",
            call("CreateDepthStencilSurface(128, 128, %u)", D3DFMT_D24S8)};
  }
  std::vector<std::string> own_effect_reset_calls() {
    return {"own OnResetDevice()", "own FindNextValidTechnique(null)", "own SetTechnique(T1)"};
  }
  std::vector<std::string> light_calls() {
    // The enabled light takes two calls. The disabled one takes three, with its definition sent
    // twice before it is switched off.
    return {"SetLight(3)", "LightEnable(3, 1)", "SetLight(5)", "SetLight(5)", "LightEnable(5, 0)"};
  }

  // The next frame draws the buffer from the device buffers the recovery left, which hold what
  // was written before the loss.
  void expect_next_frame_draws_the_buffer() {
    // A failed assertion returns only from this helper. Reading the contents back before the draw
    // matters because the draw counter alone would not notice buffers that were rebuilt empty.
    ASSERT_TRUE(lib3d_begin_frame(c));
    EXPECT_TRUE(state().in_scene);
    ASSERT_NE(buffer.vertex_buffer, nullptr);
    ASSERT_NE(buffer.index_buffer, nullptr);
    void* memory = nullptr;
    ASSERT_EQ(buffer.vertex_buffer->Lock(0, 0, &memory, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(std::memcmp(memory, vertices, sizeof vertices), 0);
    buffer.vertex_buffer->Unlock();
    ASSERT_EQ(buffer.index_buffer->Lock(0, 0, &memory, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(std::memcmp(memory, indices, sizeof indices), 0);
    buffer.index_buffer->Unlock();
    const uint64_t draws = d3d9_draw_count(c.device);
    c.device->SetFVF(0x142);
    c.device->SetStreamSource(0, buffer.vertex_buffer, 0, 24);
    c.device->SetIndices(buffer.index_buffer);
    // The last argument counts triangles: six indices make two.
    EXPECT_EQ(c.device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, kVertices, 0, 2), D3D_OK);
    EXPECT_EQ(d3d9_draw_count(c.device), draws + 1);
    // The device holds references to the bound buffers, so they are unbound to leave nothing
    // attached after the frame.
    c.device->SetStreamSource(0, nullptr, 0, 0);
    c.device->SetIndices(nullptr);
    lib3d_end_frame(c);
  }

  bool hardware = false;
  RecordingEffect builtin{"builtin"};
  RecordingEffect own{"own", {"T1"}};
  RenderBuffer buffer;
  uint8_t vertices[kVertices * 24];
  uint32_t indices[kIndices];
};

// Compares the complete call log, so a missing, additional or swapped call fails the test.
// Changing the order of the recovery therefore means changing the expected list with it.
TEST_P(EngineRecoveryTest, LostFramesTouchNothingThenRecoveryRunsInOrderAndTheNextFrameDraws) {
  const int lost_frames = 3;
  d3d9_hook_script_loss(c.device, lost_frames);
  d3d9_hook_log_calls(true);
  for (int frame = 0; frame < lost_frames; ++frame) EXPECT_FALSE(lib3d_begin_frame(c));
  // A lost frame asks the device for its state and does nothing more; neither effect hears of the
  // loss yet.
  EXPECT_EQ(d3d9_call_log(), std::vector<std::string>(lost_frames, "TestCooperativeLevel()"));
  EXPECT_TRUE(builtin.calls.empty());
  EXPECT_TRUE(own.calls.empty());

  // Switching the log on again starts it empty, so the three lost frames do not appear in the list
  // below.
  d3d9_hook_log_calls(true);
  EXPECT_FALSE(lib3d_begin_frame(c));
  std::vector<std::string> expected = {"TestCooperativeLevel()", "builtin OnLostDevice()",
                                       "own OnLostDevice()"};
  append(expected, release_buffer_calls());
  append(expected, {"Surface::Release(back buffer)"});
  append(expected, release_render_texture_calls());
  // The built-in effects are reset straight after the device, but an effect owned by a buffer
  // waits until the buffers are restored. The render textures and the lights come last.
  append(expected, {"Reset()", "builtin OnResetDevice()", "GetBackBuffer()",
                    call("SetRenderState(%u, 0)", D3DRS_LIGHTING),
                    call("SetSamplerState(0, %u, %u)", D3DSAMP_MAGFILTER, D3DTEXF_LINEAR),
                    call("SetSamplerState(0, %u, %u)", D3DSAMP_MINFILTER, D3DTEXF_LINEAR)});
  append(expected, restore_buffer_calls());
  append(expected, own_effect_reset_calls());
  append(expected, make_render_texture_calls());
  // Render texture 0 is selected, its depth switched on and cleared, then the back buffer again.
  append(expected, {"GetRenderTarget(0)", "GetDepthStencilSurface()",
                    "SetRenderTarget(texture level)", "SetDepthStencilSurface(depth surface)",
                    "SetViewport(0, 0, 128, 128)", call("SetRenderState(%u, 1)", D3DRS_ZENABLE),
                    call("SetRenderState(%u, 1)", D3DRS_ZWRITEENABLE),
                    call("Clear(0x%X, 0x00000000, 1, 0)", D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER),
                    "SetRenderTarget(back buffer)", "SetDepthStencilSurface(auto depth)",
                    "SetViewport(0, 0, 64, 48)", "Surface::Release(back buffer)",
                    "Surface::Release(auto depth)"});
  append(expected, light_calls());
  EXPECT_EQ(d3d9_call_log(), expected);
  EXPECT_EQ(c.device->TestCooperativeLevel(), D3D_OK);  // every default-pool object went first
  EXPECT_EQ(own.selected, "T1");
  EXPECT_EQ(c.render_target, LIB3D_TARGET_BACK_BUFFER);
  EXPECT_EQ(state().render_target, c.back_buffer);
  EXPECT_EQ(c.saved_target, nullptr);
  EXPECT_EQ(c.saved_depth, nullptr);
  EXPECT_EQ(lib3d_buffer_registry.count, 2);  // the shadow buffer and the test's
  expect_next_frame_draws_the_buffer();
}

// The same work as in the recovery, in a different order: the built-in effects hear of the loss
// only just before the reset, and the back buffer is fetched after the lights and render textures.
// The two lists are therefore kept apart.
TEST_P(EngineRecoveryTest, ASecondCreationResetsInItsOwnOrderAndTheNextFrameDraws) {
  c.width = 80;
  c.height = 60;
  d3d9_hook_log_calls(true);
  ASSERT_EQ(lib3d_create_device(c), 1);
  std::vector<std::string> expected = {"TestCooperativeLevel()", "own OnLostDevice()"};
  append(expected, release_buffer_calls());
  append(expected, {"Surface::Release(back buffer)"});
  append(expected, release_render_texture_calls());
  append(expected, {"builtin OnLostDevice()", "Reset()"});
  append(expected, restore_buffer_calls());
  append(expected, own_effect_reset_calls());
  append(expected, {"builtin OnResetDevice()"});
  append(expected, light_calls());
  append(expected, make_render_texture_calls());
  append(expected, {"GetBackBuffer()", call("SetRenderState(%u, 0)", D3DRS_LIGHTING)});
  // This path sets both samplers and the mip filter too, whereas the recovery sets only the first
  // sampler's two filters.
  for (DWORD sampler = 0; sampler < 2; ++sampler) {
    append(expected,
           {call("SetSamplerState(%u, %u, %u)", sampler, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR),
            call("SetSamplerState(%u, %u, %u)", sampler, D3DSAMP_MINFILTER, D3DTEXF_LINEAR),
            call("SetSamplerState(%u, %u, %u)", sampler, D3DSAMP_MIPFILTER, D3DTEXF_NONE)});
  }
  EXPECT_EQ(d3d9_call_log(), expected);
  EXPECT_EQ(c.viewport.Width, 80u);
  EXPECT_EQ(c.present_parameters.BackBufferHeight, 60u);
  EXPECT_EQ(own.selected, "T1");
  expect_next_frame_draws_the_buffer();
}

// Runs each test of the suite once without and once with hardware vertex processing, and the names
// end in Software or Hardware accordingly.
INSTANTIATE_TEST_SUITE_P(VertexProcessing, EngineRecoveryTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Hardware" : "Software";
                         });

class EngineScreenshotTest : public EngineDeviceTest {};

TEST_F(EngineScreenshotTest, HeadlessFrameIsSavedAsPngUnderTheFirstFreeName) {
  // The base SetUp has already built the context on the null backend. Switching here still works
  // because the device is not made yet, and the size is changed before creation for the same
  // reason.
  d3d9_hook_select_backend(D3D9_BACKEND_HEADLESS_GL);
  c.width = 8;
  c.height = 6;
  ASSERT_EQ(lib3d_create_device(c), 1) << "no headless OpenGL context";
  const TempFolder folder("shots");
  const std::string prefix = folder / "shot";
  char name[512];
  for (int n = 0; n < 12; ++n) {
    lib3d_screenshot_name(name, sizeof name, prefix.c_str(), n);
    // Leaves empty files numbered 0000 to 0011, so the first free number is 12. Mere existence
    // must count as taken, whatever the file holds.
    std::fclose(std::fopen(name, "wb"));
  }

  ASSERT_TRUE(lib3d_begin_frame(c));
  c.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF3366CCu, 1.0f, 0);
  // Saved while the frame is still open, after the clear has filled the back buffer.
  lib3d_save_screenshot(c, prefix.c_str());
  lib3d_end_frame(c);

  const std::string expected = prefix + "0012.png";
  ASSERT_TRUE(std::filesystem::exists(expected));
  // Zeroed first, so that a read which fills in nothing leaves the pixel pointer null for the
  // check below.
  ImageRecord picture = {};
  img_read_png(expected.c_str(), &picture);
  ASSERT_NE(picture.pixels, nullptr);
  EXPECT_EQ(picture.width, 8);
  EXPECT_EQ(picture.height, 6);
  for (int i = 0; i < 8 * 6; ++i) {
    // The clear colour is 0xFF3366CC with alpha on top, so red is 0x33, green 0x66 and blue 0xCC.
    // The three differ, so swapped red and blue would be noticed; the fourth byte is not checked.
    EXPECT_EQ(picture.pixels[i * 4 + 0], 0x33);
    EXPECT_EQ(picture.pixels[i * 4 + 1], 0x66);
    EXPECT_EQ(picture.pixels[i * 4 + 2], 0xCC);
  }
  // The pixels belong to the caller after the read and are given back with free.
  std::free(picture.pixels);
}

}  // namespace
