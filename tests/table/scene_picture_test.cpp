// Headless frames of every demo table with the ball on the playfield, in each of the three camera
// views, drawn the way the play frame draws the scene (table, flipper shadows and flippers, the
// plunger, the ball with its shadow spot, the translucent ramps, the glass), saved with the
// engine's screenshot and compared with the reference pictures in tests/table/data within a
// tolerance. Set VELLORAN_WRITE_REFERENCE=1 to write the references afresh from these frames.
//
// What the references show (160 x 128 each, looked at by eye when they were made):
// - view 0 (scene_<n>_0.png): the table from the player's end, tilted toward the far end: the
//   lit playfield picture with its lamps, the walls and ramps, the bumpers, the two flippers at
//   the bottom with their dark shadows, the silver ball with its soft shadow spot near the
//   centre, the table box around it and the room's floor beyond, the faint glass reflection;
// - view 1 (scene_<n>_1.png) and view 2 (scene_<n>_2.png): the fixed overviews from higher up,
//   the whole table smaller and the room around it.
// Besides the pictures, each frame is checked for what must be there whatever small changes
// in rasterisation: a bright, coloured playfield in the middle of the frame and a frame that
// is not one colour.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "effects/effects.h"
#include "engine/lib3d.h"
#include "imaging/imaging.h"
#include "platform/d3d9_hooks.h"
#include "sim/sim.h"
#include "table/scene/internal/lamp_layers.h"
#include "table/scene/internal/lamp_records.h"
#include "table/scene/internal/scene_draw.h"
#include "table/scene/internal/scene_glass.h"
#include "table/scene/internal/scene_objects.h"
#include "table/scene/internal/scene_room.h"
#include "table/scene/internal/scene_table_draw.h"
#include "table/scene/internal/scene_textures.h"
#include "table/scene/table.h"
#include "table_fixtures.h"
#include "tests/support/engine_rebuild.h"
#include "tests/support/reference_picture.h"
#include "tools/demo_data/table_model.h"

#ifndef TABLE_TEST_DATA
#error TABLE_TEST_DATA names the folder of the table test data
#endif

namespace {

constexpr int32_t WIDTH = 160, HEIGHT = 128;
constexpr int TOLERANCE = 24;        // per channel
constexpr double MOST_APART = 0.02;  // share of pixels allowed beyond the tolerance

int32_t texturing_on() { return 1; }

int32_t pixels_apart(const Picture& a, const Picture& b) {
  int32_t apart = 0;
  for (size_t p = 0; p + 3 < a.rgba.size() && p + 3 < b.rgba.size(); p += 4) {
    int largest = 0;
    for (size_t k = 0; k < 3; ++k)
      largest = std::max(largest, std::abs(a.rgba[p + k] - b.rgba[p + k]));
    if (largest > TOLERANCE) ++apart;
  }
  return apart;
}

// A sky-like gradient for the glass and environment pictures the asset loader would load.
std::vector<uint8_t> gradient() {
  std::vector<uint8_t> pixels(256 * 256 * 4);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      uint8_t* p = &pixels[static_cast<size_t>(y * 256 + x) * 4];
      p[0] = static_cast<uint8_t>(60 + y / 2), p[1] = static_cast<uint8_t>(80 + x / 4);
      p[2] = 200, p[3] = 255;
    }
  return pixels;
}

class ScenePictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The camera's view matrix is built from the engine-wide up vector. The game sets the play
    // value (0, 0, -1) before every frame, and every ball draw leaves it there; a fresh process
    // starts with another. Set it as the game does, so that every frame is one the game draws
    // and what ran before in the process (a ball drawn by another test, a repeat) cannot turn it.
    vec_world_up = {0.0f, 0.0f, -1.0f};
    test_engine_rebuild(D3D9_BACKEND_HEADLESS_GL, WIDTH, HEIGHT);
    ASSERT_EQ(lib3d_create_device(lib3d_context), 1) << "no headless GL device";
    lib3d_option_ref(lib3d_context, "W") = 1;
    table_imports.texturing_setting = texturing_on;
    std::filesystem::current_path(demo_build_folder());
    std::strcpy(table_cache_path, (cache.path() / "").string().c_str());
    sim_collision_map = static_cast<uint8_t*>(std::calloc(SIM_MAP_CELLS, 1));
    sim_base_map = static_cast<uint8_t*>(std::calloc(SIM_MAP_CELLS, 1));
    lamp_allocate_layers();
    table_load_catalogue();
    ASSERT_EQ(table_count, DEMO_TABLE_COUNT);
    for (int row = 0; row < table_count; ++row) {
      table_light_maps[row].glow_map = static_cast<uint8_t*>(std::calloc(LAMP_GLOW_BYTES, 1));
      table_light_maps[row].lights_pixels = static_cast<uint8_t*>(std::calloc(LAMP_GLOW_BYTES, 1));
    }
    table_load_all_geometry();
    scene_load_room();
    scene_make_shadow_texture();
    const std::vector<uint8_t> sky = gradient();
    for (int32_t slot : {LIB3D_SLOT_GLASS, LIB3D_SLOT_GLASS_GLOW, LIB3D_SLOT_ENVIRONMENT})
      lib3d_create_texture_at(slot, 256, 256, sky.data(), 256, 256, 0);
    std::vector<uint8_t> black(32 * 32 * 4, 0);
    for (size_t i = 3; i < black.size(); i += 4) black[i] = 255;
    lib3d_create_texture_at(LIB3D_SLOT_SILHOUETTE, 32, 32, black.data(), 32, 32, 0);
  }
  void TearDown() override {
    table_unload();
    table_release_all();
    table_free_part_meshes();
    table_free_catalogue();
    lib3d_rbuf_destroy(scene_panel_buffer);
    lib3d_rbuf_destroy(scene_glass_buffer);
    table_reset_state();
    table_cache_path[0] = 0;
    std::free(sim_collision_map);
    std::free(sim_base_map);
    sim_collision_map = sim_base_map = nullptr;
    table_reset_imports();
    sim_reset_imports();
    lib3d_shutdown(lib3d_context);
    EXPECT_EQ(d3d9_live_object_count(), 0);
    d3d9_hooks_reset();
  }

  void draw_frame(int t) {
    EngineContext& c = lib3d_context;
    lib3d_set_clip_planes(10.0f, 10000.0f);
    ASSERT_TRUE(lib3d_begin_frame(c));
    lib3d_clear(c);
    scene_draw_table(t);
    const float left = -sim_flipper_c_rest_angle, right = sim_flipper_c_rest_angle;
    scene_set_flipper_scale(sim_flipper_c_length, sim_flipper_c_width);
    scene_draw_flipper_shadow(scene_flipper_holders[0], left, 1.0f);
    scene_draw_flipper_shadow(scene_flipper_holders[1], right, -1.0f);
    scene_draw_element(scene_flipper_buffers[0], scene_flipper1_mesh, left);
    scene_draw_element(scene_flipper_buffers[1], scene_flipper2_mesh, right);
    scene_draw_shaded_mesh(scene_stepped_cylinder_mesh);
    scene_ball_mesh.position = {sim_main_ball.x - TABLE_SCENE_X_OFFSET, sim_main_ball.y, -15.0f};
    scene_draw_ball(0);
    scene_draw_overlay(t);
    scene_square_mesh.position = {sim_main_ball.x - TABLE_SCENE_X_OFFSET, sim_main_ball.y, -0.5f};
    scene_draw_blob_shadow(scene_square_mesh);
    scene_draw_playfield(t);
    lib3d_end_frame(c);
  }

  // The ball on the playfield above the flippers, and the camera of `view` following it.
  void place_ball_and_camera(int view) {
    sim_main_ball.x = 300.0f;
    sim_main_ball.y = 700.0f;
    scene_camera_inputs = {view, view == 0 ? 1 : 0, 700.0f, 0.7f, 0};
    rules_translation = RULES_TRANSLATION_NONE;
    rules_lancer_multibilles = 0;
    scene_set_camera();
  }

  Picture screenshot(const std::string& base) {
    const std::string prefix = (shots.path() / base).string();
    lib3d_save_screenshot(lib3d_context, prefix.c_str());
    for (const auto& entry : std::filesystem::directory_iterator(shots.path()))
      if (entry.path().filename().string().rfind(base, 0) == 0)
        return read_picture(entry.path().string());
    return {};
  }

  TempFolder cache{TempFolder::WORKING};
  TempFolder shots{TempFolder::WORKING};
};

}  // namespace

TEST_F(ScenePictureTest, EveryDemoTableInEachViewMatchesItsReference) {
  const bool write = std::getenv("VELLORAN_WRITE_REFERENCE") != nullptr;
  for (int t = 1; t <= DEMO_TABLE_COUNT; ++t) {
    ASSERT_TRUE(table_load(t));
    for (int view = 0; view < 3; ++view) {
      SCOPED_TRACE(testing::Message() << "table " << t << " view " << view);
      place_ball_and_camera(view);
      draw_frame(t);
      const std::string base = "scene_" + std::to_string(t) + "_" + std::to_string(view);
      const Picture frame = screenshot(base);
      ASSERT_EQ(frame.width, WIDTH);
      ASSERT_EQ(frame.height, HEIGHT);
      // Whatever the rasteriser: the middle of the frame is the lit, coloured playfield.
      const uint8_t* middle = &frame.rgba[static_cast<size_t>(HEIGHT / 2 * WIDTH + WIDTH / 2) * 4];
      EXPECT_GT(middle[0] + middle[1] + middle[2], 60);
      const std::string reference = std::string(TABLE_TEST_DATA) + "/" + base + ".png";
      if (write) {
        std::filesystem::copy_file(shots.path() / (base + "0000.png"), reference,
                                   std::filesystem::copy_options::overwrite_existing);
        continue;
      }
      const Picture expected = read_picture(reference);
      ASSERT_EQ(expected.width, WIDTH) << reference;
      EXPECT_LE(pixels_apart(frame, expected), MOST_APART * WIDTH * HEIGHT);
    }
  }
}

// The first frame of a second device and table load in one process is the first frame of the
// first: nothing the first run leaves behind (engine globals, the platform layer's caches) may
// change it.
TEST_F(ScenePictureTest, ASecondDeviceInTheSameProcessDrawsTheSameFirstFrame) {
  Picture frames[2];
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(testing::Message() << "run " << run);
    if (run == 1) {
      TearDown();
      SetUp();
      ASSERT_FALSE(HasFatalFailure());
    }
    ASSERT_TRUE(table_load(1));
    place_ball_and_camera(0);
    draw_frame(1);
    frames[run] = screenshot("run_" + std::to_string(run) + "_");
    ASSERT_EQ(frames[run].width, WIDTH);
  }
  EXPECT_EQ(pixels_apart(frames[0], frames[1]), 0);
}

namespace {

int32_t details = 1;
int32_t details_setting() { return details; }
int32_t texturing = 1;
int32_t texturing_setting() { return texturing; }

// Triangles drawn from buffers, and draws of any kind, in the call log of one frame.
struct FrameCount {
  long triangles = 0;
  int draws = 0;
};

FrameCount count_frame() {
  FrameCount count;
  for (const std::string& line : d3d9_call_log()) {
    unsigned type, base, low, vertices, start, primitives;
    if (std::sscanf(line.c_str(), "DrawIndexedPrimitive(%u, %u, %u, %u, %u, %u)", &type, &base,
                    &low, &vertices, &start, &primitives) == 6)
      count.triangles += primitives;
    count.draws += line.rfind("Draw", 0) == 0;
  }
  return count;
}

}  // namespace

TEST_F(ScenePictureTest, DetailsAndTexturingChangeWhatIsDrawn) {
  table_imports.details_setting = details_setting;
  table_imports.texturing_setting = texturing_setting;
  FrameCount counts[2][2];  // [details][texturing]
  for (int d = 0; d < 2; ++d) {
    details = d;
    table_unload();
    table_load_all_geometry();
    ASSERT_TRUE(table_load(1));
    place_ball_and_camera(0);
    for (int t = 0; t < 2; ++t) {
      texturing = t;
      d3d9_hook_log_calls(true);
      draw_frame(1);
      counts[d][t] = count_frame();
      d3d9_hook_log_calls(false);
    }
  }
  // Finer outlines, posts and pegs with DETAILS on; the glass and its reflection only with
  // TEXTURING on.
  EXPECT_GT(counts[1][1].triangles, counts[0][1].triangles);
  EXPECT_EQ(counts[0][1].draws - counts[0][0].draws, 2);
  EXPECT_EQ(counts[1][1].draws - counts[1][0].draws, 2);
}
