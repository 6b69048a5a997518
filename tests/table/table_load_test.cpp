// Loading the generated demo tables on the null device: every table's tiles, buffers and effects,
// each table loaded for play with its catalogue values in the simulation, switching tables
// restoring a table exactly, a table with a damaged file refused while the table in play goes
// on, a rebuild of the geometry leaving the loaded table as it was, and the mask gaps and zone
// posts of loading.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "effects/effects.h"
#include "engine/lib3d.h"
#include "platform/d3d9_hooks.h"
#include "sim/sim.h"
#include "table/data/internal/build.h"
#include "table/data/internal/catalogue.h"
#include "table/data/internal/layout.h"
#include "table/data/table_data.h"
#include "table/scene/internal/lamp_layers.h"
#include "table/scene/internal/lamp_records.h"
#include "table/scene/internal/scene_objects.h"
#include "table/scene/internal/scene_shading.h"
#include "table/scene/internal/scene_textures.h"
#include "table/scene/internal/table_load.h"
#include "table/scene/internal/table_textures.h"
#include "table/scene/internal/table_tiles.h"
#include "table_fixtures.h"
#include "tests/support/engine_rebuild.h"
#include "tests/support/recording_effect.h"
#include "tools/demo_data/table_model.h"

namespace {

std::vector<std::unique_ptr<RecordingEffect>> effects_made;

HRESULT make_recording_effect(IDirect3DDevice9*, LPCVOID, UINT, const D3DXMACRO*, ID3DXInclude*,
                              DWORD, ID3DXEffectPool*, ID3DXEffect** effect, ID3DXBuffer**) {
  effects_made.push_back(std::make_unique<RecordingEffect>("effect"));
  *effect = effects_made.back().get();
  return S_OK;
}

std::vector<std::string> diagnostics;

int faces(const RenderBuffer& buffer) { return buffer.index_count / 3; }

template <typename T>
void mix(uint64_t* hash, const T* data, size_t count) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(data);
  for (size_t i = 0; i < sizeof(T) * count; ++i) *hash = (*hash ^ bytes[i]) * 1099511628211ull;
}

// What a loaded table hands the game: collision map, lamps, the simulation's values.
uint64_t loaded_state_hash() {
  uint64_t hash = 14695981039346656037ull;
  mix(&hash, sim_collision_map, SIM_MAP_CELLS);
  mix(&hash, sim_height_map, SIM_MAP_CELLS);
  mix(&hash, lamp_playfield_pixels, LAMP_LAYER_BYTES);
  mix(&hash, lamp_lit_layer, LAMP_LAYER_BYTES);
  mix(&hash, lamp_ramp_layer, LAMP_LAYER_BYTES);
  for (const LampRecord* lamps : {lamp_lights[0], lamp_targets[0], lamp_zones[0]})
    if (lamps) mix(&hash, &lamps->x, 4);
  const float values[] = {sim_flipper_length,
                          sim_flipper_width,
                          sim_flipper_c_length,
                          sim_flipper_c_width,
                          sim_flipper_power,
                          sim_flipper_a_rest_angle,
                          sim_flipper_a_swing_angle,
                          sim_flipper_b_rest_angle,
                          sim_flipper_b_swing_angle,
                          sim_flipper_c_rest_angle,
                          sim_flipper_c_swing_angle,
                          sim_slope_gravity,
                          sim_main_ball.x,
                          sim_main_ball.y,
                          table_height_scale,
                          scene_light_x,
                          scene_light_y};
  mix(&hash, values, sizeof values / sizeof values[0]);
  const int32_t words[] = {sim_flipper3_side, sim_flipper4_side, table_translucent_ramps,
                           lamp_target_object_count};
  mix(&hash, words, 4);
  mix(&hash, table_zone_posts, 4);
  mix(&hash, sim_light_records, RULES_LIGHT_COUNT);
  mix(&hash, table_layout_blocks, TABLE_BLOCK_COUNT);
  return hash;
}

class TableLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_engine_rebuild(D3D9_BACKEND_NULL, 64, 48);
    ASSERT_EQ(lib3d_create_device(lib3d_context), 1);
    lib3d_option_ref(lib3d_context, "W") = 1;
    lib3d_option_ref(lib3d_context, "X") = 0;
    fxc_imports.create_effect = make_recording_effect;
    effects_made.clear();
    diagnostics.clear();
    table_imports.print = [](const char* line) { diagnostics.push_back(line); };
    sim_collision_map = static_cast<uint8_t*>(std::calloc(SIM_MAP_CELLS, 1));
    sim_base_map = static_cast<uint8_t*>(std::calloc(SIM_MAP_CELLS, 1));
  }
  void TearDown() override {
    table_unload();
    table_release_all();
    table_free_part_meshes();
    table_free_catalogue();
    table_cache_path[0] = 0;
    std::free(sim_collision_map);
    std::free(sim_base_map);
    sim_collision_map = sim_base_map = nullptr;
    sim_reset_imports();
    table_reset_imports();
    fxc_reset_imports();
    lib3d_shutdown(lib3d_context);
    EXPECT_EQ(d3d9_live_object_count(), 0);
    for (const auto& effect : effects_made) EXPECT_EQ(effect->releases, 1);
    d3d9_hooks_reset();
  }
  // The catalogue and every table's geometry of the data folder under the current folder, with
  // a picture cache of the test's own and the light maps the asset loader would make.
  void start(const std::string& cache) {
    std::strcpy(table_cache_path, cache.c_str());
    table_load_catalogue();
    ASSERT_EQ(table_count, DEMO_TABLE_COUNT);
    for (int row = 0; row < table_count; ++row) {
      table_light_maps[row].glow_map = static_cast<uint8_t*>(std::malloc(LAMP_GLOW_BYTES));
      table_light_maps[row].lights_pixels = static_cast<uint8_t*>(std::calloc(LAMP_GLOW_BYTES, 1));
      std::memset(table_light_maps[row].glow_map, 0x5a, LAMP_GLOW_BYTES);
    }
    table_load_all_geometry();
  }
  TextureRecord* slot(int s) { return lib3d_texture(s); }
};

TEST_F(TableLoadTest, EveryDemoTableBuildsItsTilesAndLoadsWithItsCatalogueValues) {
  TempFolder cache_folder{TempFolder::WORKING};
  std::filesystem::current_path(demo_build_folder());
  start((cache_folder.path() / "").string());
  for (int n = 1; n <= DEMO_TABLE_COUNT; ++n) {
    SCOPED_TRACE(n);
    const int row = n - 1;
    const TableRecord& record = table_records[row];
    // Tile census: every set holds faces somewhere; the ramp set only with the ramp layer.
    int set_faces[TABLE_TILE_GROUP_SETS] = {};
    int reflecting_with_faces = 0, reflecting_with_effect = 0;
    for (int k = 0; k < TABLE_TILE_COUNT; ++k) {
      for (int s = 0; s < TABLE_TILE_GROUP_SETS; ++s) {
        const RenderBuffer& buffer = table_tile_buffers[row][s][k];
        set_faces[s] += faces(buffer);
        if (s == TABLE_TILE_SET_CHROME || s == TABLE_TILE_SET_PEG) {
          reflecting_with_faces += faces(buffer) > 0;
          reflecting_with_effect += buffer.effect != nullptr;
          if (faces(buffer) == 0) {
            EXPECT_EQ(buffer.effect, nullptr);
          }
        }
      }
      // Every tile face lies in its own rectangle, its coordinates in the tile's unit square.
      const MeshObject& tile = table_object_meshes[table_tile_index(row, k)];
      const float x0 = 256.0f * (k / 5) - 288.0f, y0 = 256.0f * (k % 5);
      for (int f = 0; f < tile.face_count; ++f) {
        const MeshFace& face = tile.faces[f];
        ASSERT_EQ(face.texture, k + 1);
        for (int c = 0; c < 3; ++c) {
          const Vector3& p = tile.vertices[face.indices[c]].position;
          ASSERT_TRUE(p.x >= x0 - 0.01f && p.x <= x0 + 256.11f && p.y >= y0 - 0.01f &&
                      p.y <= y0 + 256.11f)
              << "tile " << k << " face " << f;
        }
      }
    }
    EXPECT_GT(set_faces[TABLE_TILE_SET_SURFACE] + set_faces[TABLE_TILE_SET_UNTEXTURED], 0);
    EXPECT_GT(set_faces[TABLE_TILE_SET_FLOOR], 0);
    EXPECT_GT(set_faces[TABLE_TILE_SET_PEG], 0);  // every cabinet has its three top pegs
    if (record.ramp_layer != 1) {
      EXPECT_EQ(set_faces[TABLE_TILE_SET_RAMP], 0);
    }
    EXPECT_EQ(reflecting_with_effect, reflecting_with_faces);
    EXPECT_EQ(faces(table_ramp_buffers[row]) > 0, record.translucent_ramps == 1);
    EXPECT_EQ(table_ramp_buffers[row].effect != nullptr, record.translucent_ramps == 1);
    EXPECT_GT(faces(table_glow_buffers[row]), 0);
    EXPECT_GT(faces(table_bumper_buffers[4 * row]), 0);  // every demo table has a bumper
    ASSERT_NE(table_height_masks[row], nullptr);

    game_bumper_delays[0] = 9;  // the rules reset clears it
    ASSERT_TRUE(table_load(n));
    EXPECT_EQ(table_loaded_row, row);
    EXPECT_EQ(sim_flipper_length, record.flipper_length);
    EXPECT_EQ(sim_flipper_width, record.flipper_width);
    EXPECT_EQ(sim_flipper_c_length, record.flipper_c_length);
    EXPECT_EQ(sim_flipper_power, record.flipper_power);
    EXPECT_EQ(sim_flipper_a_swing_angle, record.flipper_a_swing_angle);
    EXPECT_EQ(sim_flipper_b_rest_angle, record.flipper_b_rest_angle);
    EXPECT_EQ(sim_flipper3_side, record.flipper3_side);
    EXPECT_EQ(table_height_scale, record.height_scale);
    EXPECT_NEAR(sim_slope_gravity, std::sin(12.0 * 3.14159 / 180.0) * 9.81 * 0.05, 1e-6);
    EXPECT_EQ(sim_height_map, table_height_masks[row]);
    EXPECT_EQ(game_bumper_delays[0], 0);
    EXPECT_EQ(rules_lancer_balle, RULES_LAUNCH_SERVE);
    EXPECT_EQ(sim_main_ball.x, sim_paths[0][0].x0);
    EXPECT_EQ(scene_flipper1_mesh.position.x, float(sim_flipper_records[0].x - 288));
    EXPECT_EQ(lamp_glow_map, table_light_maps[row].glow_map);
    EXPECT_EQ(lamp_glow_map[1000], 0);  // cleared for the new table
    EXPECT_GT(scene_dome_mesh.face_count, 0);
    EXPECT_GT(faces(scene_flipper_buffers[0]), 0);
    EXPECT_GT(faces(scene_table_box_piece_buffers[1]), 0);
    EXPECT_GT(scene_rubber_meshes[0].face_count, 0);
    // Textures: playfield and ramp tiles, ball reflections, the table's own pictures.
    for (int s = 1; s <= 30; ++s) EXPECT_NE(slot(s), nullptr) << s;
    for (int s : scene_ball_texture_slots) EXPECT_NE(slot(s), nullptr) << s;
    TableTextureSlot pictures[TABLE_TEXTURE_COUNT];
    table_texture_slots(row, pictures);
    for (const TableTextureSlot& p : pictures) EXPECT_NE(slot(p.slot), nullptr) << p.picture;
    EXPECT_TRUE(diagnostics.empty()) << diagnostics.front();

    table_unload();
    EXPECT_EQ(table_loaded_row, -1);
    for (int s : {1, 30, 256, 900, 904, pictures[0].slot}) EXPECT_EQ(slot(s), nullptr) << s;
    EXPECT_EQ(scene_lens_table, nullptr);
  }
  // Loading again after unloading builds nothing twice (the sanitizer build finds any leak).
  const MeshVertex* dome = scene_dome_mesh.vertices;
  ASSERT_TRUE(table_load(1));
  ASSERT_TRUE(table_load(1));
  EXPECT_EQ(scene_dome_mesh.vertices, dome);
}

TEST_F(TableLoadTest, SwitchingThroughEveryTableAndBackRestoresTheFirstExactly) {
  TempFolder cache_folder{TempFolder::WORKING};
  std::filesystem::current_path(demo_build_folder());
  start((cache_folder.path() / "").string());
  ASSERT_TRUE(table_load(1));
  const uint64_t first = loaded_state_hash();
  for (int n : {2, 3, 4}) {
    ASSERT_TRUE(table_load(n));
    EXPECT_NE(loaded_state_hash(), first) << n;
  }
  table_unload();  // the game's way: unload, then load
  ASSERT_TRUE(table_load(1));
  EXPECT_EQ(loaded_state_hash(), first);
}

// The game's exit releases the scene and the reset returns it to start-up, as a restart in the
// same process finds it: the next load builds its parts again and gives the same table.
TEST_F(TableLoadTest, AfterTheReleaseAndTheResetATableLoadsAsItDidFirst) {
  TempFolder cache_folder{TempFolder::WORKING};
  std::filesystem::current_path(demo_build_folder());
  const std::string cache = (cache_folder.path() / "").string();
  start(cache);
  ASSERT_TRUE(table_load(2));
  const uint64_t first = loaded_state_hash();
  table_unload();
  table_release_all();
  table_free_part_meshes();
  table_free_catalogue();
  table_reset_state();
  EXPECT_EQ(table_parts_built, 0);
  EXPECT_EQ(scene_dome_mesh.vertices, nullptr);
  EXPECT_EQ(scene_flipper1_mesh.position_matrix.m[0], 1.0f);  // constructed again
  start(cache);
  ASSERT_TRUE(table_load(2));
  EXPECT_EQ(loaded_state_hash(), first);
  EXPECT_GT(scene_dome_mesh.face_count, 0);
}

// The ball rolls a few frames from the plunger lane, reading the height mask under it at every
// sub-step.
void run_ball_frames(int n) {
  sim_main_ball.x = sim_paths[0][0].x0;
  sim_main_ball.y = sim_paths[0][0].y0;
  sim_main_ball.vx = 0.0f;
  sim_main_ball.vy = -20.0f;
  sim_speed_factor = 1.0f;
  for (int frame = 0; frame < 30; ++frame) sim_run_ball_frame(&sim_main_ball, n);
}

TEST_F(TableLoadTest, RebuildingTheGeometryLeavesTheLoadedTableAsItWas) {
  TempFolder cache_folder{TempFolder::WORKING};
  std::filesystem::current_path(demo_build_folder());
  start((cache_folder.path() / "").string());
  ASSERT_TRUE(table_load(2));
  const uint64_t before = loaded_state_hash();
  const uint8_t* in_play = sim_height_map;
  const std::vector<uint8_t> heights(sim_height_map, sim_height_map + SIM_MAP_CELLS);
  // The options screen's rebuilds (SOUND, DETAILS or TEXTURES switched back and forth); the last
  // row built is table 4. The simulation keeps reading the mask it was given, through every
  // rebuild, with the ball rolling on it (the sanitizer build catches a freed one).
  for (int rebuild = 1; rebuild <= 3; ++rebuild) {
    SCOPED_TRACE(rebuild);
    table_load_all_geometry();
    if (rebuild == 1) {
      EXPECT_EQ(loaded_state_hash(), before);
    }
    EXPECT_EQ(sim_height_map, in_play);
    EXPECT_NE(sim_height_map, table_height_masks[1]);
    EXPECT_EQ(std::memcmp(sim_height_map, heights.data(), heights.size()), 0);
    EXPECT_EQ(scene_table_colour[0], table_records[1].table_colour[0]);
    run_ball_frames(2);
  }
  ASSERT_TRUE(table_load(2));
  EXPECT_EQ(sim_height_map, table_height_masks[1]);
  run_ball_frames(2);
}

std::vector<std::string> decoded;

// The pixels of a slot's texture (32-bit, one level).
uint64_t texture_hash(const TextureRecord* record) {
  uint64_t hash = 14695981039346656037ull;
  if (!record || !record->texture) return 0;
  D3DLOCKED_RECT locked;
  EXPECT_EQ(record->texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  for (int y = 0; y < record->height; ++y)
    mix(&hash, static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch,
        size_t(record->width) * 4);
  record->texture->UnlockRect(0);
  return hash;
}

TEST_F(TableLoadTest, ALoadDecodesEachPictureOnceAndTheTexturesAreThePictures) {
  TempFolder cache_folder{TempFolder::WORKING};
  std::filesystem::current_path(demo_build_folder());
  start((cache_folder.path() / "").string());
  decoded.clear();
  table_imports.picture_decoded = [](const char* path) { decoded.push_back(path); };
  const std::string gfx = std::string("data/tables/") + table_names[1] + "/gfx/";
  std::vector<std::string> pictures;
  for (int k = 0; k < TABLE_PICTURE_COUNT; ++k) pictures.push_back(gfx + table_picture_name(k));
  pictures.push_back(gfx + "mask");
  // The first load finds no layer cache: the layer pictures are decoded once too, for the check
  // and the cache the lamps then read.
  std::vector<std::string> first = pictures;
  for (const char* layer : {"eteint", "allume", "rampe"}) first.push_back(gfx + layer);
  for (const std::vector<std::string>* expected : {&first, &pictures}) {
    SCOPED_TRACE(expected == &first ? "first load" : "second load");
    decoded.clear();
    ASSERT_TRUE(table_load(2));
    std::vector<std::string> sorted = decoded, wanted = *expected;
    std::sort(sorted.begin(), sorted.end());
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(sorted, wanted);
  }
  // The textures made from the checks' pictures are the ones the pictures make when decoded
  // for the textures alone.
  TableTextureSlot slots[TABLE_TEXTURE_COUNT];
  table_texture_slots(1, slots);
  std::vector<uint64_t> loaded;
  for (const TableTextureSlot& entry : slots) loaded.push_back(texture_hash(slot(entry.slot)));
  table_free_textures();
  table_load_textures(1);
  for (int k = 0; k < TABLE_TEXTURE_COUNT; ++k) {
    SCOPED_TRACE(slots[k].picture);
    EXPECT_NE(loaded[k], 0u);
    EXPECT_EQ(texture_hash(slot(slots[k].slot)), loaded[k]);
  }
  EXPECT_NE(loaded[0], loaded[1]) << "two pictures, two textures";
  EXPECT_TRUE(diagnostics.empty()) << diagnostics.front();
}

// A copy of the demo tables in which one file of table 2 is damaged.
class DamagedTableTest : public TableLoadTest {
 protected:
  void copy_demo_tables() {
    std::filesystem::create_directories(folder.path() / "data");
    std::filesystem::copy(std::filesystem::path(demo_build_folder()) / "data" / "tables",
                          folder.path() / "data" / "tables",
                          std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(folder.path() / "cache");
  }
  TempFolder folder{TempFolder::WORKING};  // the current folder for the test
};

TEST_F(DamagedTableTest, ATableWithADamagedFileIsRefusedAndTheTableInPlayGoesOn) {
  copy_demo_tables();
  start((folder.path() / "cache" / "").string());
  ASSERT_TRUE(table_load(1));
  const uint64_t in_play = loaded_state_hash();
  const std::string table2 = std::string("data/tables/") + table_names[1] + "/gfx/";
  struct Damage {
    const char* file;
    std::string bytes;  // the damaged content; empty: the file is removed
  };
  const Damage cases[] = {
      {"table.dat", "AAAA short"},
      {"config.dat", std::string(100, '\x01')},
      {"mask.png", "\x89PNG\r\n\x1a\n broken"},
      {"bumper.png", "not a picture"},
      {"eteint.png", ""},
  };
  for (const Damage& damage : cases) {
    SCOPED_TRACE(damage.file);
    const std::string path = table2 + damage.file;
    const std::vector<uint8_t> original = read_file_bytes(path);
    if (damage.bytes.empty())
      std::filesystem::remove(path);
    else
      write_file(path, damage.bytes);
    diagnostics.clear();
    EXPECT_FALSE(table_load(2));
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_NE(diagnostics[0].find(table_names[1]), std::string::npos) << diagnostics[0];
    EXPECT_NE(diagnostics[0].find(std::filesystem::path(damage.file).stem().string()),
              std::string::npos)
        << diagnostics[0];
    EXPECT_EQ(table_loaded_row, 0);
    EXPECT_EQ(loaded_state_hash(), in_play);
    // Unloaded first, as the game changes tables: the refused load brings table 1 back.
    table_unload();
    EXPECT_FALSE(table_load(2));
    EXPECT_EQ(table_loaded_row, 0);
    EXPECT_EQ(loaded_state_hash(), in_play);
    write_file_bytes(path, original);
  }
  diagnostics.clear();
  EXPECT_FALSE(table_load(9));
  EXPECT_EQ(diagnostics.size(), 1u);
  EXPECT_EQ(table_loaded_row, 0);
  EXPECT_TRUE(table_load(2));  // whole again
}

TEST(TableMaskGapsTest, OneCellGapsCloseFromTheLeftThenFromAboveAndWiderGapsStay) {
  constexpr int w = TABLE_PLAYFIELD_WIDTH;
  constexpr int h = TABLE_PLAYFIELD_HEIGHT;
  struct Cell {
    int x, y, value;
  };
  struct Case {
    const char* name;
    std::vector<Cell> set;
    int x, y;  // the cell looked at
    int expected;
  };
  // A cell on an edge has neighbours in memory (the row before ends left of x 0, the row after
  // starts right of x 575): those are set, so that a bound left out would close the cell.
  const Case cases[] = {
      {"gap between two cells of a row", {{9, 20, 40}, {11, 20, 50}}, 10, 20, 40},
      {"gap of two cells", {{9, 20, 40}, {12, 20, 50}}, 10, 20, 0},
      {"gap between two cells of a column", {{10, 19, 60}, {10, 21, 70}}, 10, 20, 60},
      {"row before column", {{9, 20, 40}, {11, 20, 50}, {10, 19, 60}, {10, 21, 70}}, 10, 20, 40},
      {"one pass: a closed cell closes nothing",
       {{9, 20, 40}, {11, 20, 50}, {10, 22, 70}},
       10,
       21,
       0},
      {"left edge stays", {{w - 1, 19, 40}, {1, 20, 50}, {0, 19, 60}, {0, 21, 70}}, 0, 20, 0},
      {"first column inside closes", {{0, 20, 40}, {2, 20, 50}}, 1, 20, 40},
      {"right edge stays",
       {{w - 2, 20, 40}, {0, 21, 50}, {w - 1, 19, 60}, {w - 1, 21, 70}},
       w - 1,
       20,
       0},
      {"last column inside closes", {{w - 3, 20, 40}, {w - 1, 20, 50}}, w - 2, 20, 40},
      {"top row stays", {{9, 0, 40}, {11, 0, 50}}, 10, 0, 0},
      {"bottom row stays", {{9, h - 1, 40}, {11, h - 1, 50}}, 10, h - 1, 0},
      {"last row inside closes", {{10, h - 3, 60}, {10, h - 1, 70}}, 10, h - 2, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint8_t* mask = static_cast<uint8_t*>(std::calloc(TABLE_MASK_BYTES, 1));
    for (const Cell& cell : c.set) mask[cell.y * w + cell.x] = uint8_t(cell.value);
    uint8_t* closed = table_close_mask_gaps(mask);
    EXPECT_EQ(closed[c.y * w + c.x], c.expected);
    for (const Cell& cell : c.set) EXPECT_EQ(closed[cell.y * w + cell.x], cell.value);
    std::free(closed);
  }
}

TEST(TableZonesTest, AZoneTakesTheLastPostStrictlyInsideAndKeepsItsEntryOtherwise) {
  std::memset(sim_zone_records, 0, sizeof sim_zone_records);
  std::memset(table_zone_post_list, 0, sizeof table_zone_post_list);
  sim_zone_records[0] = {100, 100, 200, 200, 0, 0, {}, 0};
  sim_zone_records[1] = {300, 300, 400, 400, 0, 0, {}, 0};
  sim_zone_records[2] = {0, 500, 50, 600, 0, 0, {}, 0};
  table_zone_post_list[0] = {150.5f, 150.9f, 0, 10, 1};
  table_zone_post_list[1] = {160.0f, 120.0f, 0, 10, 1};  // also inside zone 0: the last wins
  table_zone_post_list[2] = {300.0f, 350.0f, 0, 10, 1};  // on zone 1's edge: not inside
  table_zone_post_list[3] = {25.0f, 550.0f, 0, 10, 1};
  for (int32_t& post : table_zone_posts) post = 7;
  table_index_zones();
  EXPECT_EQ(table_zone_posts[0], 1);
  EXPECT_EQ(table_zone_posts[1], 7);
  EXPECT_EQ(table_zone_posts[2], 3);
  EXPECT_EQ(table_zone_posts[3], 7);
}

}  // namespace
