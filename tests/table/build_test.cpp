// The geometry build: per-style counts and groups of a square wall, ramp and raised-area
// heights, the stored mesh's groups and winding, refused builds, and the demo tables.
#include "table/data/internal/build.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "build_fixtures.h"
#include "platform/diagnostics_capture.h"
#include "table/data/internal/layout.h"
#include "table_fixtures.h"

namespace {

// A closed square 200 on a side, in playfield coordinates. The flags go on the first corner (100,
// 100) alone, so a test that marks a corner looks for its effect there and can use (300, 300) as
// the unmarked reference.
ModelShape square_shape(int type, int corner_flags = 0) {
  return {type, {{100, 100, corner_flags}, {300, 100, 0}, {300, 300, 0}, {100, 300, 0}}, {}};
}

struct BuildTest : GeometryTest {
  TempFolder folder{TempFolder::WORKING};
};

// The sums follow from the 9 outline points. A ring of side faces takes two triangles for each of
// 9 edges, which gives 18, and a rail of three sides adds 9 x 3 = 27 vertices and 27 x 2 = 54
// chrome faces. STYLE0 carries two such rails, hence 54 vertices and 108 faces.
TEST_F(BuildTest, SquareWallCountsAndGroupsPerStyle) {
  // The square evaluates to 9 points; its top simplifies to 2 triangles. The floor adds 4
  // vertices, 2 faces and 4 texture coordinates.
  const struct {
    int type;
    int vertices, faces, texcoords;
    int untextured, chrome, band_marks;
  } cases[] = {
      {TABLE_SHAPE_WALL_STYLE1, 4 + 18, 2 + 2 + 18, 4 + 10, 18, 0, 0},
      {TABLE_SHAPE_WALL_STYLE3, 4 + 18 + 27, 2 + 2 + 18 + 54, 4 + 10, 18, 54, 0},
      {TABLE_SHAPE_WALL_STYLE2, 4 + 36, 2 + 2 + 36, 4 + 10, 36, 0, 36},
      {TABLE_SHAPE_WALL_STYLE0, 4 + 18 + 54, 2 + 2 + 108, 4 + 10, 0, 108, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    BuiltTable table;
    build_shapes(&table, {square_shape(c.type)});
    ASSERT_TRUE(table.built);
    EXPECT_EQ(table.mesh.vertex_count, c.vertices);
    EXPECT_EQ(table.mesh.face_count, c.faces);
    EXPECT_EQ(count_group(table.mesh, TABLE_GROUP_FLOOR), 2);
    EXPECT_EQ(count_group(table.mesh, TABLE_GROUP_SURFACE), 2);  // the top
    EXPECT_EQ(count_group(table.mesh, TABLE_GROUP_UNTEXTURED), c.untextured);
    EXPECT_EQ(count_group(table.mesh, TABLE_GROUP_CHROME), c.chrome);
    // Summing face_short over the whole mesh also catches a mark that strays onto the floor, the
    // top or a rail. Only STYLE2 expects a sum other than zero.
    int marks = 0;
    for (int f = 0; f < table.mesh.face_count; f++) marks += table.mesh.faces[f].face_short;
    EXPECT_EQ(marks, c.band_marks);
    // The top faces the same way as the floor, at the wall height.
    for (int f = 2; f < 4; f++) {
      // Faces 0 and 1 are the floor, so 2 and 3 are the top. A positive product of the two normals
      // means the same facing, whichever sign the stored winding gives the floor.
      EXPECT_GT(face_normal_z(table.mesh, f) * face_normal_z(table.mesh, 0), 0) << f;
      // Heights above the floor are negative z, so a wall top stands at -40.
      EXPECT_EQ(table.mesh.vertices[table.mesh.faces[f].indices[0]].position.z, -40);
    }
  }
}

TEST_F(BuildTest, UnusedShapeTypesAddNothing) {
  // An unknown type must not fail the build: the shape is skipped and the floor's 4 vertices and 2
  // faces remain.
  for (int type : {0, -1, 99}) {
    BuiltTable table;
    build_shapes(&table, {square_shape(type)});
    ASSERT_TRUE(table.built);
    EXPECT_EQ(table.mesh.vertex_count, 4);
    EXPECT_EQ(table.mesh.face_count, 2);
  }
}

TEST_F(BuildTest, FloorAndStoreReverseTheWindingAndKeepTexcoordsWithTheirCorners) {
  BuiltTable table;
  build_shapes(&table, {});
  ASSERT_TRUE(table.built);
  // Built as (0, 2, 1) with texture coordinates (0, 0), (576/256, 1050/256), (576/256, 0).
  const MeshFace& face = table.mesh.faces[0];
  EXPECT_EQ(face.indices[0], 0);
  EXPECT_EQ(face.indices[1], 1);
  EXPECT_EQ(face.indices[2], 2);
  // Corner 1 now holds vertex 1, which was third in the built order, so it must bring the third
  // texture coordinate with it: 576 / 256 = 2.25 and 0. Reversing the indices without the
  // coordinates would give 1050 / 256 in the second component.
  EXPECT_FLOAT_EQ(face.corner_uv[1][0], 2.25f);
  EXPECT_FLOAT_EQ(face.corner_uv[1][1], 0.0f);
  EXPECT_FLOAT_EQ(face.corner_uv[2][1], 1050.0f / 256.0f);
  // The corner pointers refer to the mesh's own vertex array and have to agree with the reversed
  // indices.
  EXPECT_EQ(face.corners[2], &table.mesh.vertices[2]);
  // Mesh x is measured from the middle of the playfield, so its right edge is 576 - 288 = 288,
  // while y is kept as it is.
  EXPECT_EQ(table.mesh.vertices[2].position.x, 288);
  EXPECT_EQ(table.mesh.vertices[2].position.y, 1050);
}

TEST_F(BuildTest, RampComesDownToTheFloorAtItsMarkedCorner) {
  for (bool marked : {false, true}) {
    SCOPED_TRACE(marked);
    BuiltTable table;
    build_shapes(&table, {square_shape(TABLE_SHAPE_RAMP, marked ? TABLE_POINT_SOFTENING : 0)});
    ASSERT_TRUE(table.built);
    ASSERT_EQ(table.mesh.vertex_count, 4 + 9);
    for (int v = 4; v < table.mesh.vertex_count; v++) {
      const Vector3& p = table.mesh.vertices[v].position;
      // The corner (100, 100) becomes (-188, 100) in the mesh. Both numbers are whole and exact in
      // a float, so comparing with == is sound here.
      bool at_corner = p.x == 100 - 288 && p.y == 100;
      float expected = marked && at_corner ? 0.0f : 1.4f * -40;
      // A marked corner acts within a radius of 75. At that distance and beyond, the ramp keeps
      // its full height of 1.4 x -40 = -56, and at the corner itself it reaches the floor at 0.
      if (!marked || at_corner || std::hypot(p.x + 188, p.y - 100) >= 75) {
        EXPECT_FLOAT_EQ(p.z, expected) << v;
      } else {
        // Inside the radius the surface lies nearer the floor, which means a greater z because up
        // is negative.
        EXPECT_GT(p.z, 1.4f * -40) << v;
      }
    }
    EXPECT_EQ(count_group(table.mesh, TABLE_GROUP_RAMP), 2);
    EXPECT_EQ(table.height(200, 200), 128);
    EXPECT_EQ(table.height(50, 200), 0);
    EXPECT_EQ(table.height(100, 100), marked ? 0 : 128);
    // The mask rises linearly with the distance from the marked corner: 30 / 75 x 128 = 51.2,
    // stored as 51.
    EXPECT_EQ(table.height(130, 100), marked ? 51 : 128);  // 30 / 75 x 128
  }
}

TEST_F(BuildTest, TranslucentRampsFormTheirOwnGroup) {
  table_translucent_ramps = 1;
  BuiltTable table;
  build_shapes(&table, {square_shape(TABLE_SHAPE_RAMP), square_shape(TABLE_SHAPE_RAISED)});
  // The switch is a global, so it is put back before the first assertion; a failing ASSERT_TRUE
  // leaves the test at once and would otherwise carry the setting into later tests.
  table_translucent_ramps = 0;
  ASSERT_TRUE(table.built);
  EXPECT_EQ(count_group(table.mesh, TABLE_GROUP_RAMP), 0);
  // The ramp gives 2 faces, and the raised area gives 2 for its top and 18 for its sides.
  EXPECT_EQ(count_group(table.mesh, TABLE_GROUP_TRANSLUCENT), 2 + 2 + 18);
}

TEST_F(BuildTest, RaisedAreaStandsHalfAWallAboveItsSides) {
  for (bool marked : {false, true}) {
    SCOPED_TRACE(marked);
    BuiltTable table;
    build_shapes(&table, {square_shape(TABLE_SHAPE_RAISED, marked ? TABLE_POINT_SOFTENING : 0)});
    ASSERT_TRUE(table.built);
    ASSERT_EQ(table.mesh.vertex_count, 4 + 18);
    // The nine top vertices follow the floor's four, and the nine lower ones come after them in
    // the same order, so the same outline point is 9 further on.
    const Vector3& far_top = table.mesh.vertices[4 + 4].position;  // (300, 300)
    const Vector3& far_lower = table.mesh.vertices[4 + 9 + 4].position;
    // The lower edge is at ramp height, -56, and the top is half of a 40 high wall above it, at
    // -76.
    EXPECT_FLOAT_EQ(far_top.z, -20 - 56);
    EXPECT_FLOAT_EQ(far_lower.z, -56);
    EXPECT_EQ(count_group(table.mesh, TABLE_GROUP_RAMP), 2 + 18);
    EXPECT_EQ(table.height(200, 200), 255);
    EXPECT_EQ(table.height(100, 100), 255);
    // Unlike a ramp, a raised area keeps 255 in the height mask at its marked corner; the mark
    // shows in the wall mask instead.
    EXPECT_EQ(table.wall(100, 100), marked ? 255 : 0);
    EXPECT_EQ(table.wall(250, 250), 0);
  }
}

TEST_F(BuildTest, BorderedRampIsFlatWithChromeRailsAndNoMask) {
  ModelShape shape = square_shape(TABLE_SHAPE_BORDERED_RAMP);
  BuiltTable table;
  build_shapes(&table, {shape});
  ASSERT_TRUE(table.built);
  // The surface, its five-sided rail and its three pegs of radius 6 (17 vertices, 24 faces each
  // at full detail) with their tops at H + 4.
  EXPECT_EQ(table.mesh.vertex_count, 4 + 9 + 45 + 3 * 17);
  EXPECT_EQ(count_group(table.mesh, TABLE_GROUP_SURFACE), 2);
  EXPECT_EQ(count_group(table.mesh, TABLE_GROUP_CHROME), 90);
  EXPECT_EQ(count_group(table.mesh, TABLE_GROUP_PEG), 3 * 24);
  EXPECT_EQ(table.mesh.vertices[4].position.z, -40);
  // The pegs are stored after the floor, surface and rail, so vertex 58 is the first peg's. Its z
  // of -36 is 4 nearer the floor than the surface at -40.
  EXPECT_EQ(table.mesh.vertices[4 + 9 + 45].position.z, -36);
  EXPECT_EQ(table.height(200, 200), 0);
  EXPECT_EQ(table_peg_drop, -1.0f);
}

TEST_F(BuildTest, WallsDoNotReachTheMasks) {
  BuiltTable table;
  build_shapes(&table,
               {square_shape(TABLE_SHAPE_WALL_STYLE0), square_shape(TABLE_SHAPE_WALL_STYLE2),
                square_shape(TABLE_SHAPE_WALL_STYLE3), square_shape(TABLE_SHAPE_WALL_STYLE1)});
  ASSERT_TRUE(table.built);
  for (int i = 0; i < 576 * 1050; i++) {
    ASSERT_EQ(table.height_mask[i], 0);
    ASSERT_EQ(table.wall_mask[i], 0);
  }
}

TEST_F(BuildTest, MaskColumnsAreClippedToThePlayfield) {
  ModelShape wide = {
      TABLE_SHAPE_RAISED, {{-50, 500, 0}, {700, 500, 0}, {700, 520, 0}, {-50, 520, 0}}, {}};
  BuiltTable table;
  build_shapes(&table, {wide});
  ASSERT_TRUE(table.built);
  EXPECT_EQ(table.height(0, 510), 255);
  EXPECT_EQ(table.height(575, 510), 255);
  // These two probes sit where a spill would land if the mask runs row by row: column -1 of row
  // 500 is (575, 499), and column 576 of row 520 is (0, 521).
  EXPECT_EQ(table.height(575, 499), 0);
  EXPECT_EQ(table.height(0, 521), 0);
}

TEST_F(BuildTest, LayoutOverflowingTheWorkArraysIsRefused) {
  // Twenty railed walls of 256 smooth points need about 160000 vertices.
  ModelShape round = {TABLE_SHAPE_WALL_STYLE0, {}, {}};
  for (int i = 0; i < 256; i++) {
    float angle = 2 * 3.14159265f * i / 256;
    round.points.push_back({288 + 250 * std::cos(angle), 525 + 250 * std::sin(angle), 1});
  }
  BuiltTable table;
  plat_diagnostics_capture_start();
  build_shapes(&table, std::vector<ModelShape>(20, round));
  std::string message = plat_diagnostics_capture_take();
  EXPECT_FALSE(table.built);
  // A refused build leaves no half-made result behind: the mask pointer stays null and the mesh
  // has no faces.
  EXPECT_EQ(table.height_mask, nullptr);
  EXPECT_EQ(table.mesh.face_count, 0);
  EXPECT_NE(message.find("fixture/gfx/table.dat: the layout needs more than 40000"),
            std::string::npos)
      << message;
}

// What a mesh holds from the build, field by field.
std::vector<float> mesh_contents(const MeshObject& mesh) {
  std::vector<float> contents;
  for (int i = 0; i < mesh.vertex_count; i++) {
    const MeshVertex& v = mesh.vertices[i];
    contents.insert(contents.end(),
                    {v.position.x, v.position.y, v.position.z, static_cast<float>(v.weld_flag)});
  }
  for (int i = 0; i < mesh.face_count; i++) {
    const MeshFace& f = mesh.faces[i];
    // The corner pointers are left out because each mesh points into its own vertex array, so they
    // differ even between equal meshes.
    for (int k = 0; k < 3; k++) {
      contents.insert(contents.end(),
                      {static_cast<float>(f.indices[k]), f.corner_uv[k][0], f.corner_uv[k][1]});
    }
    contents.insert(contents.end(),
                    {static_cast<float>(f.group), static_cast<float>(f.face_short)});
  }
  return contents;
}

TEST_F(BuildTest, BuildAfterALargerOrRefusedOneGivesWhatItGivesAlone) {
  // The work arrays are kept between builds: a small table built after one that grew them, and
  // after one that filled them and was refused, must come out as it does on its own.
  const std::vector<ModelShape> small = {square_shape(TABLE_SHAPE_WALL_STYLE0),
                                         square_shape(TABLE_SHAPE_RAMP, 2)};
  std::vector<float> alone;
  {
    // Freeing first makes the reference build start without arrays left by an earlier test.
    table_free_build_arrays();
    BuiltTable table;
    build_shapes(&table, small);
    ASSERT_TRUE(table.built);
    alone = mesh_contents(table.mesh);
  }
  ModelShape round = {TABLE_SHAPE_WALL_STYLE0, {}, {}};
  for (int i = 0; i < 256; i++) {
    float angle = 2 * 3.14159265f * i / 256;
    round.points.push_back({288 + 250 * std::cos(angle), 525 + 250 * std::sin(angle), 1});
  }
  // At about 8000 vertices a wall, three walls stay under the limit of 40000 and twenty go far
  // past it.
  for (int walls : {3, 20}) {  // grows the arrays; then overflows them
    SCOPED_TRACE(walls);
    {
      BuiltTable larger;
      plat_diagnostics_capture_start();
      build_shapes(&larger, std::vector<ModelShape>(walls, round));
      plat_diagnostics_capture_take();
      EXPECT_EQ(larger.built, walls == 3);
    }
    BuiltTable table;
    build_shapes(&table, small);
    ASSERT_TRUE(table.built);
    // Exact equality is intended, since the same input must give the same floats. Testing the bool
    // keeps a failure from printing both long vectors.
    EXPECT_TRUE(mesh_contents(table.mesh) == alone);
  }
  table_free_build_arrays();
}

TEST_F(BuildTest, DemoTablesBuildWithinTheirArrays) {
  for (const char* folder : {"lighthouse", "comet", "mine", "clockwork"}) {
    SCOPED_TRACE(folder);
    std::string path = demo_build_folder() + "/data/tables/" + folder + "/gfx/table.dat";
    BuiltTable table;
    // This test calls table_build_geometry directly instead of going through build_shapes, so it
    // constructs the mesh itself first.
    mesh_construct(table.mesh);
    ASSERT_TRUE(
        table_build_geometry(path.c_str(), table.mesh, &table.height_mask, &table.wall_mask));
    EXPECT_GT(table.mesh.face_count, 100);
    int up = 0, down = 0;
    for (int f = 0; f < table.mesh.face_count; f++) {
      if (table.mesh.faces[f].group != TABLE_GROUP_SURFACE) continue;
      // Long straight sides can leave a sample the outline simplification keeps, and with it a
      // triangle of no area; none may face away.
      float facing = face_normal_z(table.mesh, f) * face_normal_z(table.mesh, 0);
      // A triangle without area has a product of 0 and counts neither way.
      up += facing > 0;
      down += facing < 0;
    }
    EXPECT_EQ(down, 0) << up;
    int ramp_cells = 0;
    for (int i = 0; i < 576 * 1050; i++) ramp_cells += table.height_mask[i] != 0;
    EXPECT_GT(ramp_cells, 5000);
  }
}

}  // namespace
