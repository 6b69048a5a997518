// The table scene's textures on a device (the null backend keeps texture memory): a lamp redraw
// reaches exactly the tiles it touches with the lit or unlit pixels, the glow map's changed rows
// reach slot 400, a table's pictures fill and leave their slots, and the room's materials and
// buffer are made and freed.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "engine/lib3d.h"
#include "platform/d3d9_hooks.h"
#include "sim/sim.h"
#include "table/data/internal/catalogue.h"
#include "table/data/table_data.h"
#include "table/scene/internal/lamp_layers.h"
#include "table/scene/internal/lamp_records.h"
#include "table/scene/internal/lamp_tiles.h"
#include "table/scene/internal/scene_objects.h"
#include "table/scene/internal/scene_room.h"
#include "table/scene/internal/table_textures.h"
#include "table_fixtures.h"
#include "tests/support/engine_rebuild.h"

namespace {

// Lamps, glow and pictures are driven through the real loading and frame functions, and the
// resulting textures are read back from the device. The fixture creates the device, paints two
// recognisable layers and uploads the unlit one to the playfield tiles. Lamp tests then place
// elements in sim_light_records, call lamp_build_all, set an entry of rules_lights and run
// lamp_update_frame, in that order. The loading tests instead work from the demo build folder,
// since the data paths are relative. Layers, records and texture slots are globals shared by all
// these steps.
int32_t glow_on() { return 1; }

PlayfieldElement element_of(int x1, int y1, int x2, int y2) {
  PlayfieldElement e = {};
  e.x1 = x1, e.y1 = y1, e.x2 = x2, e.y2 = y2;
  return e;
}

// Tests read textures with texel and the source pixels with layer; both give R, G, B, so the two
// can be compared directly.
class TableDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_engine_rebuild(D3D9_BACKEND_NULL, 64, 48);
    ASSERT_EQ(lib3d_create_device(c), 1);
    // Options are set before the first texture is made, as they decide the format that texel
    // relies on.
    lib3d_option_ref(c, "W") = 1;  // 32-bit textures, read back exactly
    lib3d_option_ref(c, "X") = 0;  // one level
    lamp_allocate_layers();
    // Red and green encode the position and blue tells the layers apart: pixel (5, 7) is 5, 7, 40
    // unlit and 250, 248, 200 lit. Positions wrap at 256, so x = 261 also gives 5.
    for (int y = 0; y < LAMP_LAYER_HEIGHT; ++y)
      for (int x = 0; x < LAMP_LAYER_WIDTH; ++x) {
        uint8_t* u = lamp_unlit_layer + (size_t(y) * LAMP_LAYER_WIDTH + x) * 4;
        uint8_t* l = lamp_lit_layer + (size_t(y) * LAMP_LAYER_WIDTH + x) * 4;
        u[0] = uint8_t(x), u[1] = uint8_t(y), u[2] = 40;
        l[0] = uint8_t(~x), l[1] = uint8_t(~y), l[2] = 200;
      }
    // These records are globals that lamp_build_all works from; zeroing them leaves only the
    // elements a test places itself.
    std::memset(sim_light_records, 0, sizeof sim_light_records);
    std::memset(sim_target_records, 0, sizeof sim_target_records);
    std::memset(sim_zone_records, 0, sizeof sim_zone_records);
    std::memset(rules_lights, 0, sizeof rules_lights);
    // Each tile begins with its unlit pixels, so a lit pixel found later must come from a frame
    // update. Tile (1, 2) starts at playfield pixel (256, 512).
    for (int tx = 0; tx < LAMP_TILE_COLUMNS; ++tx)
      for (int ty = 0; ty < LAMP_TILE_ROWS; ++ty)
        table_upload_tile(lamp_tile_slot(tx, ty), lamp_unlit_layer, LAMP_LAYER_WIDTH,
                          LAMP_LAYER_HEIGHT, 256 * tx, 256 * ty);
  }
  // The table state is reset while the device still exists; the device goes afterwards, and the
  // hooks last.
  void TearDown() override {
    table_reset_state();
    table_reset_imports();
    lib3d_shutdown(c);
    d3d9_hooks_reset();
  }
  // The R, G, B of a texel of a slot's texture.
  std::vector<uint8_t> texel(int slot, int x, int y) {
    TextureRecord* record = lib3d_texture(slot);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(record->texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    uint32_t value;
    std::memcpy(&value, static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
    record->texture->UnlockRect(0);
    return {uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
  }
  std::vector<uint8_t> layer(const uint8_t* pixels, int x, int y) {
    const uint8_t* p = pixels + (size_t(y) * LAMP_LAYER_WIDTH + x) * 4;
    return {p[0], p[1], p[2]};
  }
  EngineContext& c = lib3d_context;
};

}  // namespace

TEST_F(TableDeviceTest, LampAcrossATileCornerRefreshesTheFourTilesItTouches) {
  // Tiles meet at 256 in both directions, so a square from 240 to 270 reaches into four of them.
  sim_light_records[0] = element_of(240, 240, 270, 270);
  lamp_build_all(lamp_unlit_layer, lamp_lit_layer, LAMP_LAYER_WIDTH);
  rules_lights[0] = 1;
  lamp_update_frame();
  struct Probe {
    int slot, x, y;  // tile-local
    int px, py;      // playfield
  };
  // One pixel inside the lamp for each tile: playfield x 261 is column 261 - 256 = 5 of the second
  // tile.
  const Probe probes[] = {
      {lamp_tile_slot(0, 0), 250, 250, 250, 250},
      {lamp_tile_slot(1, 0), 5, 250, 261, 250},
      {lamp_tile_slot(0, 1), 250, 5, 250, 261},
      {lamp_tile_slot(1, 1), 5, 5, 261, 261},
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(p.slot);
    EXPECT_EQ(texel(p.slot, p.x, p.y), layer(lamp_lit_layer, p.px, p.py));
  }
  // The lamp's top row and everything outside it stay unlit.
  EXPECT_EQ(texel(lamp_tile_slot(0, 0), 250, 240), layer(lamp_unlit_layer, 250, 240));
  // Pixel 276 is in a refreshed tile but past the lamp's edge at 270, so it must keep its unlit
  // colour.
  EXPECT_EQ(texel(lamp_tile_slot(1, 1), 20, 20), layer(lamp_unlit_layer, 276, 276));
  // Switching the lamp off must bring the unlit pixels back, which takes another frame.
  rules_lights[0] = 0;
  lamp_update_frame();
  EXPECT_EQ(texel(lamp_tile_slot(1, 1), 5, 5), layer(lamp_unlit_layer, 261, 261));
}

TEST_F(TableDeviceTest, ChangedGlowRowsReachTheGlowTexture) {
  std::vector<uint8_t> glow(LAMP_GLOW_BYTES, 0), lights(LAMP_GLOW_BYTES, 0);
  for (size_t i = 0; i < lights.size(); i += 3) lights[i] = 180;
  // The lamp code works on these vectors through plain pointers, so both must outlive the last
  // frame update.
  lamp_glow_map = glow.data();
  lamp_lights_picture = lights.data();
  std::vector<uint8_t> zeros(256 * 256 * 4, 0);
  // The slot gets an all-black texture first, so the 180 found below can only have come from the
  // frame.
  lib3d_load_texture_at(0, 256, c, LIB3D_SLOT_GLOW_MAP, zeros.data(), 256);
  // The glow setting reads 0 after a reset, so the test supplies a function that answers 1.
  table_imports.glow_setting = glow_on;
  lib3d_set_state(LIB3D_STATE_RENDER_TEXTURES, lib3d_context, LIB3D_RENDER_TEXTURES_ONE);
  // The 576 x 1050 playfield shrinks to 256 x 256: x 288 lands on 128 and y 555 on about 135.
  sim_light_records[7] = element_of(288, 525, 318, 555);  // glow pixels 128..140 x 129..134
  lamp_build_all(lamp_unlit_layer, lamp_lit_layer, LAMP_LAYER_WIDTH);
  rules_lights[7] = 1;
  lamp_update_frame();
  EXPECT_EQ(texel(LIB3D_SLOT_GLOW_MAP, 130, 130)[0], 180);
  // Same row as the lit pixel but right of the lamp: the row is uploaded, yet its value stays 0.
  EXPECT_EQ(texel(LIB3D_SLOT_GLOW_MAP, 150, 130)[0], 0);
  // The range from 128 to 135 encloses the lit rows with one to spare at either end.
  EXPECT_EQ(lamp_glow_dirty_top, 128);
  EXPECT_EQ(lamp_glow_dirty_bottom, 135);
  lib3d_set_state(LIB3D_STATE_RENDER_TEXTURES, lib3d_context, LIB3D_RENDER_TEXTURES_OFF);
}

TEST_F(TableDeviceTest, TablePicturesFillTheirSlotsAndFreeingEmptiesThem) {
  TempFolder folder{TempFolder::WORKING};  // restores the current folder afterwards
  std::filesystem::current_path(demo_build_folder());
  table_load_catalogue();
  ASSERT_GE(table_count, 3);
  TableTextureSlot slots[TABLE_TEXTURE_COUNT];
  // The expected slots for row 2 are listed first, and the same list serves to check both the
  // filling and the emptying.
  table_texture_slots(2, slots);
  table_load_textures(2);
  EXPECT_EQ(table_textures_loaded, 2);
  for (const TableTextureSlot& entry : slots) {
    SCOPED_TRACE(entry.slot);
    ASSERT_NE(lib3d_texture(entry.slot), nullptr);
    EXPECT_NE(lib3d_texture(entry.slot)->texture, nullptr);
  }
  EXPECT_EQ(lib3d_texture(42)->clamp, 0);   // bumper: wrapped
  EXPECT_EQ(lib3d_texture(107)->clamp, 1);  // rim piece: clamped
  EXPECT_EQ(lib3d_texture(140)->clamp, 0);  // bumper rim: wrapped again
  EXPECT_EQ(lib3d_texture(40), nullptr);    // row 0 untouched
  table_free_textures();
  // -1 stands for no table loaded, since 0 is a valid row.
  EXPECT_EQ(table_textures_loaded, -1);
  for (const TableTextureSlot& entry : slots) EXPECT_EQ(lib3d_texture(entry.slot), nullptr);
  table_free_catalogue();
}

TEST_F(TableDeviceTest, RoomMaterialsAndBufferAreMadeAndFreed) {
  TempFolder folder{TempFolder::WORKING};  // restores the current folder afterwards
  std::filesystem::current_path(demo_build_folder());
  scene_load_room();
  ASSERT_NE(scene_room_buffer, nullptr);
  for (int m = 0; m < SCENE_ROOM_MATERIAL_COUNT; ++m) {
    SCOPED_TRACE(m);
    TextureRecord* record = lib3d_texture(200 + m);
    // A material number without a name gets no picture, so its slot 200 + m must stay empty.
    if (!scene_room_material_names[m]) {
      EXPECT_EQ(record, nullptr);
      continue;
    }
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->clamp, 0);  // room pictures repeat
    TextureMaterial* material = lib3d_texture_material(200 + m);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->power, 40);
    EXPECT_FLOAT_EQ(material->colours[0][0], 0.0f);
    EXPECT_FLOAT_EQ(material->colours[1][3], 1.0f);
    EXPECT_FLOAT_EQ(material->colours[2][1], 0.25f);
  }
  EXPECT_GT(scene_shadow_caster_mesh.face_count, 36);
  scene_free_room();
  // Freeing must also clear the pointers and the face count, not just release the memory.
  EXPECT_EQ(scene_room_buffer, nullptr);
  EXPECT_EQ(scene_room_mesh, nullptr);
  EXPECT_EQ(scene_shadow_caster_mesh.face_count, 0);
}

TEST_F(TableDeviceTest, LoadingTheLayersFillsBothTileSetsAndNumbersTheTargetObjects) {
  TempFolder cache_folder{TempFolder::WORKING};
  // Joining with an empty name adds a trailing separator, needed because the table's name is
  // appended directly to the cache path.
  const std::string cache = (cache_folder.path() / "").string();
  std::filesystem::current_path(demo_build_folder());
  table_load_catalogue();
  ASSERT_GE(table_count, 1);
  std::strcpy(table_cache_path, cache.c_str());
  // The table's cache folder is made before the load, which leaves rampe.raw in it.
  std::filesystem::create_directories(cache + table_names[0]);
  // The two targets go in before the load, which builds the lamp_targets entries checked below.
  sim_target_records[0] = element_of(100, 400, 112, 428);
  sim_target_records[1] = element_of(100, 440, 112, 468);
  const std::string layout = std::string("data/tables/") + table_names[0] + "/gfx/table.dat";
  lamp_load_layers(layout.c_str(), 1);
  // Three columns of five tiles make 15 slots a set: the unlit tiles take 1 to 15, the ramp tiles
  // 16 to 30.
  for (int slot = 1; slot <= 30; ++slot) {
    SCOPED_TRACE(slot);
    ASSERT_NE(lib3d_texture(slot), nullptr);
    EXPECT_EQ(lib3d_texture(slot)->clamp, 1);
  }
  // Ramp tile (1, 2) holds the ramp layer's pixel (256 + 7, 512 + 9); tile (2, 4) the unlit one.
  EXPECT_EQ(texel(16 + 5 * 1 + 2, 7, 9), layer(lamp_ramp_layer, 263, 521));
  // The last playfield pixel: 2 x 256 + 63 = 575 and 4 x 256 + 25 = 1049.
  EXPECT_EQ(texel(lamp_tile_slot(2, 4), 63, 25), layer(lamp_unlit_layer, 575, 1049));
  EXPECT_EQ(std::memcmp(lamp_playfield_pixels, lamp_unlit_layer, LAMP_LAYER_BYTES), 0);
  const int objects = table_records[0].target_object_count;
  EXPECT_EQ(lamp_target_object_count, objects);
  // Targets are numbered in record order up to the table's object count, and those beyond it get
  // -1. With a count of 1 the two would hold 0 and -1.
  for (int j = 0; j < 2; ++j) EXPECT_EQ(lamp_targets[j]->object_index, j < objects ? j : -1);
  EXPECT_TRUE(std::filesystem::exists(cache + table_names[0] + "/rampe.raw"));
  // The path is global and names this test's temporary folder, so it is emptied before the test
  // ends.
  table_cache_path[0] = 0;
  table_free_catalogue();
}
