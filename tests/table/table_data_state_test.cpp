// Every test of the table binary ends with table_data_reset_state, which must bring the whole
// table data section back to its bytes at start-up. The workload here touches every part of the
// library at once: the catalogue with its names, titles and light maps, a layout, a geometry build
// that grows the work arrays, the gates, and installed imports.
#include "table/data/table_data.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "build_fixtures.h"
#include "table_fixtures.h"
#include "tests/support/state_check.h"

VELLORAN_STATE_CHECK(table_data);

namespace {

int32_t glow_on() { return 1; }

std::vector<uint8_t> mask_bytes(const uint8_t* mask) {
  return std::vector<uint8_t>(mask, mask + TABLE_MASK_BYTES);
}

struct Build {
  std::vector<float> vertices;
  std::vector<uint8_t> height, wall;
  int gate_faces = 0;
};

// Loads the demo catalogue and builds the first table's playfield and gates as table loading
// does, with light maps held for every row.
Build load_and_build() {
  Build result;
  std::filesystem::current_path(demo_build_folder());
  table_load_catalogue();
  EXPECT_GT(table_count, 0);
  for (int row = 0; row < table_count && row < TABLE_SLOT_COUNT; row++) {
    table_light_maps[row].lights_pixels = static_cast<uint8_t*>(std::calloc(256 * 256, 3));
    table_light_maps[row].glow_map = static_cast<uint8_t*>(std::calloc(256 * 256, 3));
  }
  const std::string layout = std::string("data/tables/") + table_names[0] + "/gfx/table.dat";
  table_wall_height = -40;
  BuiltTable table;
  mesh_construct(table.mesh);
  table.built =
      table_build_geometry(layout.c_str(), table.mesh, &table.height_mask, &table.wall_mask);
  EXPECT_TRUE(table.built);
  if (!table.built) return result;
  for (int i = 0; i < table.mesh.vertex_count; i++) {
    const Vector3& p = table.mesh.vertices[i].position;
    result.vertices.insert(result.vertices.end(), {p.x, p.y, p.z});
  }
  result.height = mask_bytes(table.height_mask);
  result.wall = mask_bytes(table.wall_mask);
  table_wall_height = -35;
  EXPECT_TRUE(table_build_segment_meshes(layout.c_str()));
  for (const MeshObject& gate : table_segment_meshes) result.gate_faces += gate.face_count;
  return result;
}

TEST(TableDataStateTest, ALoadedAndBuiltTableIsForgottenAndBuildsAgainTheSame) {
  TempFolder folder{TempFolder::WORKING};
  table_imports.glow_setting = glow_on;
  std::snprintf(table_cache_path, sizeof table_cache_path, "%s/", folder.path().c_str());
  const Build first = load_and_build();
  ASSERT_FALSE(first.vertices.empty());

  table_data_reset_state();
  EXPECT_EQ(table_count, 0);
  EXPECT_EQ(table_names[0], nullptr);
  EXPECT_EQ(table_light_maps[0].glow_map, nullptr);
  EXPECT_EQ(table_build_vertices, nullptr);
  EXPECT_EQ(table_segment_meshes[0].faces, nullptr);
  EXPECT_EQ(table_cache_path[0], '\0');
  EXPECT_EQ(table_glow_setting(), 0);

  // Nothing the reset freed is used again: the work arrays and the gates grow anew.
  const Build second = load_and_build();
  EXPECT_TRUE(second.vertices == first.vertices);
  EXPECT_TRUE(second.height == first.height);
  EXPECT_TRUE(second.wall == first.wall);
  EXPECT_EQ(second.gate_faces, first.gate_faces);
}

}  // namespace
