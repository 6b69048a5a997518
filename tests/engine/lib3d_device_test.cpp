// Device creation, the frame cycle with lost-device recovery, and screenshots, over the null
// backend's scripted answers (and the headless GL backend for the screenshot's pixels).
#include "engine/lib3d_device.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "engine/lib3d_context.h"
#include "engine/lib3d_states.h"
#include "engine/lib3d_texmgr.h"
#include "engine/lib3d_transform.h"
#include "imaging/png.h"
#include "platform/d3d9_hooks.h"
#include "platform/d3d9_internal.h"

namespace {

class EngineDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    d3d9_hooks_reset();
    d3d9_hook_select_backend(D3D9_BACKEND_NULL);
    lib3d_release_context(lib3d_context);
    lib3d_construct_context();
    lib3d_default_context = nullptr;
    lib3d_default_device = nullptr;
    c.width = 64;
    c.height = 48;
  }
  void TearDown() override {
    lib3d_shutdown(c);
    EXPECT_EQ(d3d9_live_object_count(), 0);
    d3d9_hooks_reset();
  }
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

TEST_F(EngineDeviceTest, VertexProcessingFollowsCapsAndOptionR) {
  D3DCAPS9 caps = {};
  caps.MaxTextureWidth = 2048;
  caps.MaxSimultaneousTextures = 2;
  caps.VertexShaderVersion = D3DVS_VERSION(3, 0);
  caps.PixelShaderVersion = D3DPS_VERSION(1, 4);
  caps.TextureOpCaps = D3DTEXOPCAPS_DOTPRODUCT3;
  d3d9_hook_override_caps(&caps);
  ASSERT_EQ(lib3d_create_device(c), 1);
  EXPECT_EQ(lib3d_hw_vertex_processing, 1);
  EXPECT_NE(d3d9_device(c.device)->behaviour & D3DCREATE_MIXED_VERTEXPROCESSING, 0u);
  EXPECT_NE(d3d9_device(c.device)->behaviour & D3DCREATE_FPU_PRESERVE, 0u);
  EXPECT_EQ(lib3d_cap_multitexture, 1);
  EXPECT_EQ(lib3d_cap_dot3, 1);
  EXPECT_EQ(lib3d_cap_ps14, 1);
  EXPECT_EQ(lib3d_cap_ps20, 0);
  lib3d_shutdown(c);
  lib3d_set_state(LIB3D_STATE_HW_VERTEX_PROCESSING, c, 0);
  ASSERT_EQ(lib3d_create_device(c), 1);
  EXPECT_EQ(lib3d_hw_vertex_processing, 0);
  EXPECT_NE(d3d9_device(c.device)->behaviour & D3DCREATE_SOFTWARE_VERTEXPROCESSING, 0u);
}

TEST_F(EngineDeviceTest, RefusedHardwareDeviceFallsBackToTheReferenceDevice) {
  d3d9_hook_fail_device_creation(1);
  ASSERT_EQ(lib3d_create_device(c), 1);
  EXPECT_EQ(d3d9_device(c.device)->type, D3DDEVTYPE_REF);
  EXPECT_EQ(d3d9_device(c.device)->behaviour, D3DCREATE_SOFTWARE_VERTEXPROCESSING);
}

TEST_F(EngineDeviceTest, BothDevicesRefusedGivesZero) {
  d3d9_hook_fail_device_creation(2);
  EXPECT_EQ(lib3d_create_device(c), 0);
  EXPECT_EQ(c.device, nullptr);
}

TEST_F(EngineDeviceTest, RenderTextureSizesAreClampedToTheLargestTexture) {
  D3DCAPS9 caps = {};
  caps.MaxTextureWidth = 128;
  caps.MaxSimultaneousTextures = 2;
  caps.VertexShaderVersion = D3DVS_VERSION(1, 1);
  d3d9_hook_override_caps(&caps);
  lib3d_set_state(LIB3D_STATE_RENDER_TEXTURES, c, 41);
  ASSERT_EQ(lib3d_create_device(c), 1);
  ASSERT_EQ(c.render_to_texture, 1);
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
  d3d9_hook_refuse_format(D3DFMT_A8R8G8B8, true);
  ASSERT_EQ(lib3d_create_device(c), 1);
  EXPECT_EQ(c.render_texture_size[0], 128);
  EXPECT_EQ(c.render_texture_size[1], 256);
  EXPECT_EQ(c.render_texture_format, D3DFMT_X8R8G8B8);
}

TEST_F(EngineDeviceTest, AFailedRenderTextureSwitchesTheFeatureOffAndReleasesAll) {
  lib3d_set_state(LIB3D_STATE_RENDER_TEXTURES, c, 40);
  // Creations: two face buffers, black and white textures, then texture 0, depth 0, texture 1.
  d3d9_hook_fail_nth_creation(7);
  ASSERT_EQ(lib3d_create_device(c), 1);
  EXPECT_EQ(c.render_to_texture, 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(c.render_textures[i], nullptr);
    EXPECT_EQ(c.render_surfaces[i], nullptr);
    EXPECT_EQ(c.render_depth_surfaces[i], nullptr);
  }
  EXPECT_EQ(lib3d_set_state(LIB3D_STATE_TARGET, c, 38), 0);
  EXPECT_EQ(c.render_target, LIB3D_TARGET_BACK_BUFFER);
}

TEST_F(EngineDeviceTest, LostDeviceIsLeftAloneThenRecoveredAndTheNextFrameDraws) {
  lib3d_set_state(LIB3D_STATE_RENDER_TEXTURES, c, 39);
  ASSERT_EQ(lib3d_create_device(c), 1);
  ASSERT_EQ(c.render_to_texture, 1);
  lib3d_set_point_light(c, 3, 1, 2, 3, 1.0f, 0.5f, 0.25f, 0.1f, 50.0f);
  c.lights[3].enabled = 1;
  c.device->LightEnable(3, TRUE);
  lib3d_set_directional_light(c, 5, 0, 0, 2, 1, 1, 1);
  lib3d_disable_light(c, 5);

  const int lost_frames = 3;
  d3d9_hook_script_loss(c.device, lost_frames);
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
  EXPECT_FLOAT_EQ(state().lights[5].light.Direction.z, 1.0f);

  ASSERT_TRUE(lib3d_begin_frame(c));
  EXPECT_TRUE(state().in_scene);
  const uint64_t draws = d3d9_draw_count(c.device);
  const float triangle[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  c.device->SetFVF(D3DFVF_XYZ);
  c.device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, 12);
  EXPECT_EQ(d3d9_draw_count(c.device), draws + 1);
  lib3d_end_frame(c);
  EXPECT_FALSE(state().in_scene);
}

TEST_F(EngineDeviceTest, SecondCreationResetsWithTheNewSizeAndKeepsLights) {
  ASSERT_EQ(lib3d_create_device(c), 1);
  lib3d_set_directional_light(c, 0, 1, 0, 0, 1, 1, 1);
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
  c.textures->slots = new TextureRecord*[LIB3D_TEXTURE_SLOTS]();
  TextureRecord* record = new TextureRecord{};
  c.textures->slots[7] = record;
  list_append_quad(record->dirty_rects, 4, 5, 10, 12);
  list_append_quad(record->dirty_rects, 0, 8, 6, 20);
  ASSERT_EQ(c.textures_second->slots, nullptr);

  ASSERT_TRUE(lib3d_begin_frame(c));
  lib3d_set_state(LIB3D_STATE_TARGET, c, 38);
  EXPECT_NE(state().render_target, c.back_buffer);
  lib3d_end_frame(c);
  EXPECT_EQ(c.render_target, LIB3D_TARGET_BACK_BUFFER);
  EXPECT_EQ(state().render_target, c.back_buffer);
  EXPECT_EQ(c.saved_target, nullptr);
  EXPECT_EQ(record->dirty_rects.count, 0);
}

TEST_F(EngineDeviceTest, ScreenshotNamesCountFromTheFirstFreeNumber) {
  char name[64];
  const std::pair<int32_t, const char*> cases[] = {
      {0, "shot0000.png"}, {12, "shot0012.png"}, {999, "shot0999.png"}, {1000, "shot1000.png"}};
  for (const auto& [n, expected] : cases) {
    lib3d_screenshot_name(name, sizeof name, "shot", n);
    EXPECT_STREQ(name, expected);
  }
}

class EngineScreenshotTest : public EngineDeviceTest {};

TEST_F(EngineScreenshotTest, HeadlessFrameIsSavedAsPngUnderTheFirstFreeName) {
  d3d9_hook_select_backend(D3D9_BACKEND_HEADLESS_GL);
  c.width = 8;
  c.height = 6;
  ASSERT_EQ(lib3d_create_device(c), 1) << "no headless OpenGL context";
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("lib3d_shots_" + std::to_string(getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string prefix = (folder / "shot").string();
  char name[512];
  for (int n = 0; n < 12; ++n) {
    lib3d_screenshot_name(name, sizeof name, prefix.c_str(), n);
    std::fclose(std::fopen(name, "wb"));
  }

  ASSERT_TRUE(lib3d_begin_frame(c));
  c.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF3366CCu, 1.0f, 0);
  lib3d_save_screenshot(c, prefix.c_str());
  lib3d_end_frame(c);

  const std::string expected = prefix + "0012.png";
  ASSERT_TRUE(std::filesystem::exists(expected));
  ImageRecord picture = {};
  img_read_png(expected.c_str(), &picture);
  ASSERT_NE(picture.pixels, nullptr);
  EXPECT_EQ(picture.width, 8);
  EXPECT_EQ(picture.height, 6);
  for (int i = 0; i < 8 * 6; ++i) {
    EXPECT_EQ(picture.pixels[i * 4 + 0], 0x33);
    EXPECT_EQ(picture.pixels[i * 4 + 1], 0x66);
    EXPECT_EQ(picture.pixels[i * 4 + 2], 0xCC);
  }
  std::free(picture.pixels);
  std::filesystem::remove_all(folder);
}

}  // namespace
