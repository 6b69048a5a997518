// The table's fixed parts: posts, pegs and blocks in the table mesh (counts by detail level,
// groups, heights, tags, placement), the gates' meshes, and a census of the demo tables.
#include "table/data/internal/build_parts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "build_fixtures.h"
#include "geometry/geometry.h"
#include "platform/diagnostics_capture.h"
#include "table/data/internal/layout.h"
#include "table/scene/internal/scene_objects.h"
#include "table_fixtures.h"
#include "tools/demo_data/table_model.h"

namespace {

constexpr int FLOOR_VERTICES = 4;
constexpr int FLOOR_FACES = 2;

struct BuildPartsTest : GeometryTest {
  TempFolder folder{TempFolder::WORKING};
};

// The vertices a part added after the floor.
const MeshVertex& part_vertex(const BuiltTable& table, int v) {
  return table.mesh.vertices[FLOOR_VERTICES + v];
}

TEST_F(BuildPartsTest, PostCountsGroupsAndRingsByDetail) {
  // A post is a centre and four rings of S points; S fan faces and 2S band faces on top
  // (group 10 + post), 4S faces down its side (group 20 + post).
  for (int detail : {1, 0}) {
    SCOPED_TRACE(detail);
    table_detail = detail;
    int s = detail ? 16 : 8;
    TableModel model = fixture_model();
    model.posts = {{100, 200, 0}, {300, 400, 20}};
    model.posts[0].radius = 10;
    BuiltTable table;
    build_model(&table, model);
    ASSERT_TRUE(table.built);
    EXPECT_EQ(table.mesh.vertex_count, FLOOR_VERTICES + 2 * (1 + 4 * s));
    EXPECT_EQ(table.mesh.face_count, FLOOR_FACES + 2 * 7 * s);
    for (int post : {0, 1}) {
      EXPECT_EQ(count_group(table.mesh, TABLE_GROUP_POST_TOP + post), 3 * s);
      EXPECT_EQ(count_group(table.mesh, TABLE_GROUP_POST_SIDE + post), 4 * s);
    }
    // Post 1: centre at H; ring 1 (0.7 r at 1.2 H), ring 2 (r at 5H/6), ring 3 (0.7 r at H/3),
    // ring 4 (0.7 r on the table). Point j of a ring lies at the angle j x pi / (S / 2).
    int base = 1 + 4 * s;
    const Vector3& centre = part_vertex(table, base).position;
    EXPECT_FLOAT_EQ(centre.x, 300 - 288);
    EXPECT_FLOAT_EQ(centre.y, 400);
    EXPECT_FLOAT_EQ(centre.z, -40);
    const struct {
      float radius, z;
    } rings[4] = {{14, -48}, {20, -40.0f * 5 / 6}, {14, -40.0f / 3}, {14, 0}};
    for (int ring = 0; ring < 4; ring++) {
      const Vector3& first = part_vertex(table, base + 1 + ring * s).position;
      const Vector3& quarter = part_vertex(table, base + 1 + ring * s + s / 4).position;
      EXPECT_NEAR(first.x - centre.x, rings[ring].radius, 1e-4) << ring;
      EXPECT_NEAR(quarter.y - centre.y, rings[ring].radius, 1e-3) << ring;
      EXPECT_FLOAT_EQ(first.z, rings[ring].z) << ring;
    }
  }
}

TEST_F(BuildPartsTest, PostTopMapsItsTextureByRadiusInRawCoordinates) {
  TableModel model = fixture_model();
  model.posts = {{288, 525, 64}};
  BuiltTable table;
  build_model(&table, model);
  ASSERT_TRUE(table.built);
  // The first fan face, (centre, 1:1, 1:0) as built, stored reversed as (centre, 1:0, 1:1):
  // the centre at (0.5, 0.5), ring 1 (0.7 x 64) at 0.5 + 44.8 / 128 across.
  const MeshFace& fan = table.mesh.faces[FLOOR_FACES];
  EXPECT_FLOAT_EQ(fan.corner_uv[0][0], 0.5f);
  EXPECT_FLOAT_EQ(fan.corner_uv[0][1], 0.5f);
  EXPECT_FLOAT_EQ(fan.corner_uv[1][0], 0.5f + 44.8f / 128);
  EXPECT_FLOAT_EQ(fan.corner_uv[1][1], 0.5f);
  // The lowest band runs from v 0.5 to 1.0 once round the post.
  const MeshFace& lowest = table.mesh.faces[table.mesh.face_count - 1];
  EXPECT_EQ(lowest.group, TABLE_GROUP_POST_SIDE);
  float v_min = 1, v_max = 0;
  for (const auto& uv : lowest.corner_uv) {
    v_min = std::min(v_min, uv[1]);
    v_max = std::max(v_max, uv[1]);
  }
  EXPECT_FLOAT_EQ(v_min, 0.5f);
  EXPECT_FLOAT_EQ(v_max, 1.0f);
  // The build returns to tile coordinates after the posts.
  EXPECT_EQ(table_texcoord_mode, 1);
}

TEST_F(BuildPartsTest, AbsentPartsAndUnknownBlockTypesAddNothing) {
  TableModel model = fixture_model();
  model.posts = {{100, 100, 20}};
  model.pegs = {{200, 200, 5}};
  model.blocks = {{300, 300, 0, 20, 20, 0}, {300, 300, 0, 20, 20, 4}, {300, 300, 0, 20, 20, -1}};
  ASSERT_TRUE(demo_write_table_dat(model, model.folder));
  // Clear the present fields of the post and the peg in the written file.
  std::vector<uint8_t> bytes = read_file_bytes("fixture/gfx/table.dat");
  bytes[102564 + 16] = 2;
  bytes[102644 + 12] = 0;
  write_file_bytes("fixture/gfx/table.dat", bytes);
  BuiltTable table;
  mesh_construct(table.mesh);
  ASSERT_TRUE(table_build_geometry("fixture/gfx/table.dat", table.mesh, &table.height_mask,
                                   &table.wall_mask));
  EXPECT_EQ(table.mesh.vertex_count, FLOOR_VERTICES);
  EXPECT_EQ(table.mesh.face_count, FLOOR_FACES);
}

TEST_F(BuildPartsTest, PegsStandLowerUnlessTheLayoutHoldsABorderedRamp) {
  const struct {
    int detail;
    bool bordered;
    float top;
  } cases[] = {{1, false, -40 - 6}, {0, false, -40 - 6}, {1, true, -40 + 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.detail * 10 + c.bordered);
    table_detail = c.detail;
    int s = c.detail ? 8 : 6;
    TableModel model = fixture_model();
    model.pegs = {{150, 700, 5}, {250, 700, 8}};
    if (c.bordered) {
      model.shapes.push_back({TABLE_SHAPE_BORDERED_RAMP,
                              {{300, 100, 0}, {400, 100, 0}, {400, 200, 0}, {300, 200, 0}},
                              {{310, 110, 0}, {320, 110, 0}, {330, 110, 0}}});
    }
    BuiltTable table;
    build_model(&table, model);
    ASSERT_TRUE(table.built);
    // The two layout pegs are the last parts: a centre, a top ring and a bottom ring each.
    int first = table.mesh.vertex_count - 2 * (1 + 2 * s);
    const MeshVertex* peg = &table.mesh.vertices[first + 1 + 2 * s];
    EXPECT_FLOAT_EQ(peg[0].position.z, c.top);
    EXPECT_FLOAT_EQ(peg[1].position.z, c.top);
    EXPECT_FLOAT_EQ(peg[1].position.x, 250 + 8 - 288);
    EXPECT_FLOAT_EQ(peg[1 + s].position.z, 0);
    int shape_pegs = c.bordered ? 3 : 0;
    EXPECT_EQ(count_group(table.mesh, TABLE_GROUP_PEG), (2 + shape_pegs) * 3 * s);
  }
}

TEST_F(BuildPartsTest, BlockTypesGroupsHeightsAndTags) {
  // Block 2 is a drop target (tag 3), block 0 an arch, block 1 a flat plate.
  TableModel model = fixture_model();
  model.blocks = {{200, 300, 0, 60, 10, TABLE_BLOCK_ARCH},
                  {400, 600, 0, 40, 20, TABLE_BLOCK_PLATE},
                  {100, 500, 0, 6, 24, TABLE_BLOCK_DROP_TARGET}};
  for (int detail : {1, 0}) {
    SCOPED_TRACE(detail);
    table_detail = detail;
    int steps = detail ? 16 : 8;
    BuiltTable table;
    build_model(&table, model);
    ASSERT_TRUE(table.built);
    int arch_vertices = 4 * steps, arch_faces = 6 * (steps - 1);
    EXPECT_EQ(table.mesh.vertex_count, FLOOR_VERTICES + arch_vertices + 4 + 8);
    EXPECT_EQ(count_group(table.mesh, TABLE_GROUP_SURFACE), arch_faces);
    EXPECT_EQ(count_group(table.mesh, TABLE_GROUP_RAMP), 2);
    EXPECT_EQ(count_group(table.mesh, TABLE_GROUP_DROP_TARGET), 10);
    // Only the drop target's eight vertices carry a tag: its block index + 1.
    for (int v = 0; v < table.mesh.vertex_count; v++) {
      bool target = v >= table.mesh.vertex_count - 8;
      EXPECT_EQ(table.mesh.vertices[v].weld_flag, target ? 3 : 0) << v;
    }
    // The arch's first and last steps stand on the table at the block's ends across; its
    // middle rises to H (outer edge) and H + 8 (inner edge).
    const Vector3& first_outer = part_vertex(table, 1).position;
    const Vector3& last_outer = part_vertex(table, 4 * (steps - 1) + 1).position;
    EXPECT_FLOAT_EQ(first_outer.x, 200 + 30 - 288);
    EXPECT_FLOAT_EQ(first_outer.y, 300 + 5);
    EXPECT_FLOAT_EQ(first_outer.z, 0);
    EXPECT_NEAR(last_outer.x, 200 - 30 - 288, 1e-3);
    EXPECT_NEAR(last_outer.z, 0, 1e-3);
    float highest = 0, highest_inner = 0;
    for (int step = 0; step < steps; step++) {
      highest = std::min(highest, part_vertex(table, 4 * step + 1).position.z);
      highest_inner = std::min(highest_inner, part_vertex(table, 4 * step).position.z);
    }
    // Step s stands at the angle s x pi / (steps - 1); the middle steps come nearest the top.
    float top = std::sin((steps / 2) * 3.14159f / (steps - 1));
    EXPECT_FLOAT_EQ(highest, -40 * top);
    EXPECT_FLOAT_EQ(highest_inner, -32 * top);
    // The plate floats at 1.02 H; the drop target stands 0.8 H high.
    EXPECT_FLOAT_EQ(part_vertex(table, arch_vertices).position.z, 1.02f * -40);
    EXPECT_FLOAT_EQ(part_vertex(table, arch_vertices + 4).position.z, 0.8f * -40);
    EXPECT_FLOAT_EQ(part_vertex(table, arch_vertices + 4 + 4).position.z, 0);
  }
}

TEST_F(BuildPartsTest, TurnedDropTargetIsAClosedBoxFacingOutward) {
  TableModel model = fixture_model();
  model.blocks = {{300, 500, 3.14159265f / 2, 6, 24, TABLE_BLOCK_DROP_TARGET}};
  BuiltTable table;
  build_model(&table, model);
  ASSERT_TRUE(table.built);
  // Turned a quarter, corner (-3, -12) lies at (x - 12, y + 3).
  const Vector3& corner = part_vertex(table, 0).position;
  EXPECT_NEAR(corner.x, 300 - 12 - 288, 1e-4);
  EXPECT_NEAR(corner.y, 500 + 3, 1e-4);
  // Every face of the box faces away from its centre, like the floor faces up.
  mesh_compute_normals(table.mesh);
  float floor_up = table.mesh.faces[0].normal.z;
  Vector3 centre = {300 - 288, 500, -16};
  for (int f = FLOOR_FACES; f < table.mesh.face_count; f++) {
    const MeshFace& face = table.mesh.faces[f];
    const Vector3& p = table.mesh.vertices[face.indices[0]].position;
    float outward = (p.x - centre.x) * face.normal.x + (p.y - centre.y) * face.normal.y +
                    (p.z - centre.z) * face.normal.z;
    EXPECT_GT(outward * -floor_up, 0) << f;
  }
}

TEST_F(BuildPartsTest, GateHangsFromItsRodAboveTheTable) {
  table_wall_height = -35;
  table_layout_segments[0] = {100, 200, 140, 230, 1};
  table_layout_segments[1] = {100, 200, 140, 230, 2};
  table_build_segment_mesh(0);
  table_build_segment_mesh(1);
  const MeshObject& gate = table_segment_meshes[0];
  ASSERT_EQ(gate.vertex_count, 16);
  ASSERT_EQ(gate.face_count, 16);
  EXPECT_EQ(table_segment_meshes[1].face_count, 0);
  EXPECT_FLOAT_EQ(gate.position.x, 120 - 288);
  EXPECT_FLOAT_EQ(gate.position.y, 215);
  EXPECT_FLOAT_EQ(gate.position.z, -35);
  // The flap runs from end to end, down to 0.15 |H| above the table.
  EXPECT_FLOAT_EQ(gate.vertices[0].position.x, -20);
  EXPECT_FLOAT_EQ(gate.vertices[0].position.y, -15);
  EXPECT_FLOAT_EQ(gate.vertices[2].position.x, 20);
  EXPECT_FLOAT_EQ(gate.position.z + gate.vertices[2].position.z, -0.15f * 35);
  EXPECT_FLOAT_EQ(gate.vertices[5].uv0[0], 1);
  EXPECT_FLOAT_EQ(gate.vertices[5].uv0[1], 1);
  // The rod: radius 2 across the segment (length 50, across (30, -40) / 50 x 2), then up.
  EXPECT_FLOAT_EQ(gate.vertices[8].position.x, -20 + 1.2f);
  EXPECT_FLOAT_EQ(gate.vertices[8].position.y, -15 - 1.6f);
  EXPECT_NEAR(gate.vertices[13].position.z, 2, 1e-6);
  EXPECT_NEAR(gate.vertices[13].position.x, 20, 1e-5);
  // Both sides of the flap: faces 0 and 2 face opposite ways.
  Vector3 n0 = gate.faces[0].normal, n2 = gate.faces[2].normal;
  EXPECT_LT(n0.x * n2.x + n0.y * n2.y + n0.z * n2.z, -0.99f);
  table_free_segment_meshes();
  EXPECT_EQ(table_segment_meshes[0].vertices, nullptr);
}

TEST_F(BuildPartsTest, GateMeshesOfALayoutFileAndARefusedOne) {
  table_wall_height = -35;
  TableModel model = fixture_model();
  model.segments = {{10, 10, 50, 10, 1}, {0, 0, 0, 0, 0}, {60, 60, 60, 90, 1}};
  ASSERT_TRUE(demo_write_table_dat(model, model.folder));
  table_layout_shape_count = 7;
  ASSERT_TRUE(table_build_segment_meshes("fixture/gfx/table.dat"));
  EXPECT_EQ(table_layout_shape_count, 7);  // the counts are left alone
  const int faces[TABLE_SEGMENT_COUNT] = {16, 0, 16, 0, 0, 0, 0, 0};
  for (int s = 0; s < TABLE_SEGMENT_COUNT; s++) {
    EXPECT_EQ(table_segment_meshes[s].face_count, faces[s]) << s;
  }
  plat_diagnostics_capture_start();
  EXPECT_FALSE(table_build_segment_meshes("fixture/gfx/missing.dat"));
  EXPECT_NE(plat_diagnostics_capture_take().find("missing.dat"), std::string::npos);
  EXPECT_EQ(table_segment_meshes[2].face_count, 16);
  table_free_segment_meshes();
}

// Faces per final group, vertices and tagged vertices of each demo table's full build. The
// counts of the parts follow from the builders' formulas at full detail and were checked by
// hand: four posts of S = 16 give 48 faces in each of groups 10 to 13 and 64 in each of 20 to
// 23; a peg gives 17 vertices and 24 faces of group 667 (the cabinet's three at the feet of the
// top lanes' guides, table 1's two more, table 2's fourth and the three of its bordered ramp); a
// drop target 8 tagged vertices and 10 faces of group 3 (ten targets on table 1, five on table
// 2, three on tables 3 and 4); an arch (tables 1 and 2) 64 vertices and 90 faces of group 0; a
// plate (tables 3 and 4) 4 vertices and 2 faces of group 5. The groups of the shapes (0, 1, 5, 666)
// are as the build gave them when the census was taken (table 4's third-flipper mount is one more
// wall of groups 0 and 1; the pushed body's track on tables 2 and 3, a slot and its cap, 208
// vertices and 8 + 312 faces).
struct Census {
  const char* folder;
  int vertices;
  int tagged;
  std::map<int, int> faces;
};

TEST_F(BuildPartsTest, DemoTablesGiveAStableCensus) {
  // Groups 10 to 23 are the posts, alike on every table.
  const std::map<int, int> posts = {{10, 48}, {11, 48}, {12, 48}, {13, 48},
                                    {20, 64}, {21, 64}, {22, 64}, {23, 64}};
  const Census census[] = {
      {"lighthouse",
       1390,
       80,
       {{0, 164}, {1, 402}, {2, 2}, {3, 100}, {5, 181}, {666, 690}, {667, 120}}},
      {"comet", 1630, 40, {{0, 205}, {1, 388}, {2, 2}, {3, 50}, {5, 20}, {666, 1278}, {667, 144}}},
      {"mine", 1151, 24, {{0, 71}, {1, 324}, {2, 2}, {3, 30}, {5, 32}, {666, 792}, {667, 72}}},
      {"clockwork",
       1009,
       24,
       {{0, 65}, {1, 342}, {2, 2}, {3, 30}, {5, 126}, {666, 456}, {667, 72}}},
  };
  for (const Census& expected : census) {
    SCOPED_TRACE(expected.folder);
    std::string path = demo_build_folder() + "/data/tables/" + expected.folder + "/gfx/table.dat";
    BuiltTable table;
    mesh_construct(table.mesh);
    ASSERT_TRUE(
        table_build_geometry(path.c_str(), table.mesh, &table.height_mask, &table.wall_mask));
    std::map<int, int> faces;
    for (int f = 0; f < table.mesh.face_count; f++) faces[table.mesh.faces[f].group]++;
    int tagged = 0;
    for (int v = 0; v < table.mesh.vertex_count; v++)
      tagged += table.mesh.vertices[v].weld_flag != 0;
    std::string seen;
    for (const auto& [group, count] : faces) {
      seen += " {" + std::to_string(group) + ", " + std::to_string(count) + "},";
    }
    SCOPED_TRACE("vertices " + std::to_string(table.mesh.vertex_count) + " groups" + seen);
    EXPECT_EQ(tagged, expected.tagged);
    std::map<int, int> expected_faces = expected.faces;
    expected_faces.insert(posts.begin(), posts.end());
    EXPECT_EQ(faces, expected_faces);
    EXPECT_EQ(table.mesh.vertex_count, expected.vertices);
  }
}

}  // namespace
