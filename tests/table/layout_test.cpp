// table.dat: the two versions' section offsets, the three readers, and refused files.
#include "table/data/internal/layout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/diagnostics_capture.h"
#include "table/data/table_data.h"
#include "table_fixtures.h"
#include "tools/demo_data/table_model.h"
#include "tools/demo_data/table_writers.h"
#include "tools/demo_data/tables/demo_tables.h"

namespace {

// Assembles the four bytes with the lowest first, so the result doesn't depend on the machine's
// byte order, then copies the bits into a float. The top byte is cast to unsigned before its shift
// because a value of 0x80 or more shifted by 24 doesn't fit in a signed int.
float f32_at(const std::vector<uint8_t>& bytes, size_t offset) {
  uint32_t bits = bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 |
                  static_cast<uint32_t>(bytes[offset + 3]) << 24;
  float value;
  std::memcpy(&value, &bits, 4);
  return value;
}

// Reinterprets the four bytes and converts no number: the float from f32_at only carries the bits,
// so a stored integer 1 comes back as 1.
int32_t i32_at(const std::vector<uint8_t>& bytes, size_t offset) {
  float value = f32_at(bytes, offset);
  int32_t bits;
  std::memcpy(&bits, &value, 4);
  return bits;
}

// Overwrites four bytes, lowest first, the inverse of i32_at. The value is shifted as unsigned, so
// -3 is stored as FD FF FF FF.
void put_i32_at(std::vector<uint8_t>* bytes, size_t offset, int32_t value) {
  for (int i = 0; i < 4; i++)
    (*bytes)[offset + i] = (static_cast<uint32_t>(value) >> (8 * i)) & 0xFF;
}

// Writes the model's table.dat under the current folder and returns its path.
std::string write_layout(const TableModel& model) {
  // EXPECT rather than ASSERT, since a fatal gtest assertion returns without a value and can't be
  // used in a function that returns a string.
  EXPECT_TRUE(demo_write_table_dat(model, model.folder));
  return model.folder + "/gfx/table.dat";
}

// Compares the global layout with the model it was written from. The loops run over the model's
// records, so table records beyond the model's lists are not looked at. A failed ASSERT here
// leaves only this helper, and the calling test goes on.
void expect_layout_matches(const TableModel& model) {
  for (size_t s = 0; s < model.shapes.size(); s++) {
    const LayoutShape& shape = table_layout_shapes[s];
    ASSERT_EQ(shape.type, model.shapes[s].type);
    // Must hold before the point loop: that loop is bounded by the count the reader stored, and a
    // larger one would index past the model's points.
    ASSERT_EQ(shape.count, static_cast<int>(model.shapes[s].points.size()));
    for (int p = 0; p < shape.count; p++) {
      EXPECT_EQ(shape.points[p].x, model.shapes[s].points[p].x);
      EXPECT_EQ(shape.points[p].y, model.shapes[s].points[p].y);
      EXPECT_EQ(shape.points[p].flags, model.shapes[s].points[p].flags);
    }
  }
  for (size_t p = 0; p < model.posts.size(); p++) {
    EXPECT_EQ(table_layout_posts[p].x, model.posts[p].x);
    EXPECT_EQ(table_layout_posts[p].radius, model.posts[p].radius);
    EXPECT_EQ(table_layout_posts[p].present, 1);
  }
  for (size_t p = 0; p < model.pegs.size(); p++) {
    EXPECT_EQ(table_layout_pegs[p].y, model.pegs[p].y);
    EXPECT_EQ(table_layout_pegs[p].present, 1);
  }
  for (size_t b = 0; b < model.blocks.size(); b++) {
    EXPECT_EQ(table_layout_blocks[b].length, model.blocks[b].length);
    EXPECT_EQ(table_layout_blocks[b].type, model.blocks[b].type);
  }
  for (size_t w = 0; w < model.rubber_walls.size(); w++) {
    // The model keeps a wall's y values in an array of their own, while the reader keeps points as
    // [point][axis], so y[2] pairs with points[2][1].
    EXPECT_EQ(table_rubber_walls[w].points[2][1], model.rubber_walls[w].y[2]);
  }
  EXPECT_EQ(table_layout_segments[0].x1, model.segments[0].x1);
  EXPECT_EQ(table_layout_segments[0].type, model.segments[0].type);
}

// The fixture doesn't reset the global layout tables and counts. A test that depends on the
// earlier layout has to read a file or set those values itself first.
struct LayoutTest : ::testing::Test {
  TempFolder folder{TempFolder::WORKING};
};

// The sections lie back to back: a 4-byte marker, 20 shapes of 5128 bytes up to 102564, 80 bytes
// of posts, 32 pegs of 16 bytes, 560 bytes of blocks, 128 of rubber walls and 160 of segments,
// which ends at 104004.
TEST_F(LayoutTest, Version2SectionsSitAtTheirOffsets) {
  TableModel model = demo_table1();
  std::vector<uint8_t> bytes = read_file_bytes(write_layout(model));
  ASSERT_EQ(bytes.size(), 104004u);
  EXPECT_EQ(std::memcmp(bytes.data(), "AAAA", 4), 0);
  EXPECT_EQ(f32_at(bytes, 4), model.shapes[0].points[0].x);
  // A shape record holds room for 256 points of 20 bytes, 5120 in all, whether used or not. Its
  // count follows at 5120 and its type at 5124.
  EXPECT_EQ(i32_at(bytes, 4 + 5120), static_cast<int>(model.shapes[0].points.size()));
  EXPECT_EQ(i32_at(bytes, 4 + 5124), model.shapes[0].type);
  EXPECT_EQ(f32_at(bytes, 102564 + 12), model.posts[0].radius);
  EXPECT_EQ(i32_at(bytes, 102564 + 16), 1);
  EXPECT_EQ(f32_at(bytes, 102644 + 4), model.pegs[0].y);
  EXPECT_EQ(f32_at(bytes, 103156 + 16), model.blocks[0].length);
  EXPECT_EQ(i32_at(bytes, 103156 + 24), model.blocks[0].type);
  // A wall's points are pairs of 4-byte floats, so the y of point 2 sits at 2 x 8 + 4 = 20.
  EXPECT_EQ(f32_at(bytes, 103716 + 20), model.rubber_walls[0].y[2]);
  EXPECT_EQ(f32_at(bytes, 103844), model.segments[0].x1);
  EXPECT_EQ(i32_at(bytes, 103844 + 16), 1);

  ASSERT_TRUE(table_read_layout((model.folder + "/gfx/table.dat").c_str()));
  EXPECT_EQ(table_layout_shape_count, 20);
  EXPECT_EQ(table_layout_peg_count, 32);
  expect_layout_matches(model);
}

// Without a marker the shapes start at offset 0, and 18 x 5128 puts the posts at 92304. Eight pegs
// take 128 bytes instead of 512; the other sections keep their sizes, so the file ends at 93360.
TEST_F(LayoutTest, Version1HasEighteenShapesAndEightPegs) {
  TableModel model = demo_table3();
  ASSERT_EQ(model.layout_version, 1);
  std::vector<uint8_t> bytes = read_file_bytes(write_layout(model));
  ASSERT_EQ(bytes.size(), 93360u);
  EXPECT_EQ(f32_at(bytes, 0), model.shapes[0].points[0].x);
  EXPECT_EQ(f32_at(bytes, 92304 + 12), model.posts[0].radius);
  EXPECT_EQ(f32_at(bytes, 92384 + 4), model.pegs[0].y);
  EXPECT_EQ(i32_at(bytes, 92512 + 24), model.blocks[0].type);
  EXPECT_EQ(f32_at(bytes, 93072 + 20), model.rubber_walls[0].y[2]);
  EXPECT_EQ(f32_at(bytes, 93200), model.segments[0].x1);

  ASSERT_TRUE(table_read_layout((model.folder + "/gfx/table.dat").c_str()));
  EXPECT_EQ(table_layout_shape_count, 18);
  EXPECT_EQ(table_layout_peg_count, 8);
  expect_layout_matches(model);
}

TEST_F(LayoutTest, ShapeReaderFillsTheZonePostsAndLeavesCountsAndPosts) {
  TableModel model = demo_table1();
  std::string path = write_layout(model);
  // The file is version 2, for which table_read_layout sets 20 and 32. Starting from 18 and 8, and
  // from -1 in a post and a segment, shows any write by the shape reader to these places.
  table_layout_shape_count = 18;
  table_layout_peg_count = 8;
  table_layout_posts[0].x = -1;
  table_layout_segments[0].x1 = -1;
  ASSERT_TRUE(table_read_layout_shapes(path.c_str()));
  EXPECT_EQ(table_zone_post_list[0].x, model.posts[0].x);
  EXPECT_EQ(table_zone_post_list[3].y, model.posts[3].y);
  EXPECT_EQ(table_layout_posts[0].x, -1);
  EXPECT_EQ(table_layout_segments[0].x1, -1);
  EXPECT_EQ(table_layout_shape_count, 18);
  EXPECT_EQ(table_layout_peg_count, 8);
  EXPECT_EQ(table_layout_shapes[0].count, static_cast<int>(model.shapes[0].points.size()));

  // This reader does load the segments, replacing the -1, yet the shape count stays at 18 although
  // the file holds 20.
  ASSERT_TRUE(table_read_layout_keep_counts(path.c_str()));
  EXPECT_EQ(table_layout_segments[0].x1, model.segments[0].x1);
  EXPECT_EQ(table_layout_shape_count, 18);
}

TEST_F(LayoutTest, RefusedFilesLeaveThePreviousLayout) {
  TableModel model = demo_table1();
  std::string good = write_layout(model);
  std::vector<uint8_t> bytes = read_file_bytes(good);
  // Skips the marker and the whole of shape 0, then the points of shape 1: offset 10252.
  size_t shape1_count = 4 + 5128 + 5120;
  const struct {
    const char* name;
    size_t size;      // 0: unchanged
    size_t patch_at;  // 0: none
    int32_t patch_value;
    const char* reason;
  } cases[] = {
      {"short2", 104003, 0, 0, "104003 bytes, a version-2 file has 104004"},
      {"short1", 93359, 0, 0, "93359 bytes, a version-1 file has 93360"},
      {"zero", 0, shape1_count, 0, "shape 1 has 0 control points"},
      {"over", 0, shape1_count, 257, "shape 1 has 257 control points"},
      {"negative", 0, shape1_count, -3, "shape 1 has -3 control points"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> hostile = bytes;
    if (c.size) hostile.resize(c.size);
    if (c.size == 93359) hostile[0] = 'B';  // no marker: a version-1 file
    if (c.patch_at) put_i32_at(&hostile, c.patch_at, c.patch_value);
    std::string path = std::string(c.name) + ".dat";
    write_file_bytes(path, hostile);
    // Reloads the good file for each case, so the checks below compare with a known layout. The
    // peg count of 5 set next is one that neither version gives (32 or 8), so a refusal that wrote
    // either would show.
    ASSERT_TRUE(table_read_layout(good.c_str()));
    table_layout_peg_count = 5;  // a refusal must not touch the counts either
    plat_diagnostics_capture_start();
    EXPECT_FALSE(table_read_layout(path.c_str()));
    std::string message = plat_diagnostics_capture_take();
    EXPECT_NE(message.find(path + ": " + c.reason), std::string::npos) << message;
    // Shape 1 is the record the count cases patch: a reader that stored it before checking would
    // leave 0, 257 or -3 here.
    EXPECT_EQ(table_layout_shapes[1].count, static_cast<int>(model.shapes[1].points.size()));
    EXPECT_EQ(table_layout_peg_count, 5);
  }
  plat_diagnostics_capture_start();
  EXPECT_FALSE(table_read_layout("missing.dat"));
  EXPECT_FALSE(table_read_layout_shapes("missing.dat"));
  EXPECT_NE(plat_diagnostics_capture_take().find("missing.dat: the table layout cannot"),
            std::string::npos);
}

// Passes the float's bits through as an integer, so NaN and infinity reach the file as they are.
void put_f32_at(std::vector<uint8_t>* bytes, size_t offset, float value) {
  int32_t bits;
  std::memcpy(&bits, &value, 4);
  put_i32_at(bytes, offset, bits);
}

// Every coordinate, radius, size and angle that is built or played from must be finite and
// within TABLE_LAYOUT_VALUE_LIMIT of 0; the refusal names the record and the field. Values no
// builder reads (tangent slots, points past the count, records not in use, rubber walls the table
// does not have) may hold anything.
TEST_F(LayoutTest, ValuesNoTableCouldHoldAreRefusedByTheirRecordAndField) {
  TableModel model = demo_table1();
  // The last shape record is left out of use, for the case of a record not in use.
  if (model.shapes.size() >= TABLE_V2_SHAPE_COUNT) model.shapes.resize(TABLE_V2_SHAPE_COUNT - 1);
  const std::string good = write_layout(model);
  const std::vector<uint8_t> bytes = read_file_bytes(good);
  constexpr size_t SHAPES = 4, POSTS = 102564, PEGS = 102644, BLOCKS = 103156, WALLS = 103716,
                   SEGMENTS = 103844;
  // The refusal cases below patch these records, and values in records not in use are not checked.
  // If one of them were unused, its file would be read and the case would test nothing.
  ASSERT_EQ(i32_at(bytes, POSTS + 16), 1);     // post 0 is present
  ASSERT_EQ(i32_at(bytes, PEGS + 12), 1);      // peg 0 too
  ASSERT_GT(i32_at(bytes, BLOCKS + 24), 0);    // block 0 is in use
  ASSERT_EQ(i32_at(bytes, SEGMENTS + 16), 1);  // segment 0 is a gate
  // Locates both the last point in use and the first one past it. The case past the count needs
  // fewer than 256 points, since at 256 its offset would fall on the count field.
  const int points = i32_at(bytes, SHAPES + 5120);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Kept in a named string because the case table stores only its c_str() pointer, which has to
  // stay valid until the loop ends.
  const std::string last_point =
      "shape 0, control point " + std::to_string(points - 1) + ": y is -10001";
  const struct {
    size_t at;
    float value;
    const char* reason;  // null: the file is read
  } cases[] = {
      {SHAPES, nan, "shape 0, control point 0: x is nan"},
      {SHAPES + 3 * 20 + 4, inf, "shape 0, control point 3: y is inf"},
      {SHAPES + 5128 + 20, 1e38f, "shape 1, control point 1: x is 1e+38"},
      {SHAPES + 20 * (points - 1) + 4, -10001.0f, last_point.c_str()},
      {POSTS + 12, -inf, "post 0: radius is -inf"},
      {PEGS + 4, 1e6f, "peg 0: y is 1e+06"},
      {BLOCKS + 8, nan, "block 0: angle is nan"},
      {WALLS + 32 + 20, nan, "rubber wall 1, point 2: y is nan"},
      {SEGMENTS + 8, 2e4f, "segment 0: x2 is 20000"},
      // Within the bound, and values nothing reads.
      {SHAPES, -10000.0f, nullptr},
      {SHAPES + 8, nan, nullptr},            // a tangent slot
      {SHAPES + 20 * points, nan, nullptr},  // the point past the count
      {SHAPES + 19 * 5128, nan, nullptr},    // an unused shape
      {WALLS + 3 * 32, nan, nullptr},        // a fourth rubber wall
      {POSTS + 8, nan, nullptr},             // a post's unread word
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason ? c.reason : std::to_string(c.at));
    std::vector<uint8_t> file = bytes;
    put_f32_at(&file, c.at, c.value);
    write_file_bytes("values.dat", file);
    // An accepted case leaves its patched value in the tables, such as -10000 in shape 0, so the
    // good layout is read again before each file.
    ASSERT_TRUE(table_read_layout(good.c_str()));
    plat_diagnostics_capture_start();
    EXPECT_EQ(table_read_layout("values.dat"), c.reason == nullptr);
    const std::string message = plat_diagnostics_capture_take();
    // The same check without loading: it returns the reason without the path, or null for an
    // acceptable file. The second argument is the table's number of rubber walls, which decides
    // whether the fourth one is checked.
    const char* problem = table_layout_problem("values.dat", 2);
    if (!c.reason) {
      EXPECT_EQ(message, "");
      EXPECT_EQ(problem, nullptr);
      continue;
    }
    const std::string expected = std::string("values.dat: ") + c.reason +
                                 ", where a table holds only finite values within -10000 to "
                                 "10000; the table is refused";
    EXPECT_NE(message.find(expected), std::string::npos) << message;
    ASSERT_NE(problem, nullptr);
    // Searching backwards from position 0 can match only at the start, so this asks that the text
    // begins with the reason.
    EXPECT_EQ(std::string(problem).rfind(c.reason, 0), 0u) << problem;
    // A refused file leaves the previous layout.
    EXPECT_EQ(table_layout_shapes[0].points[0].x, model.shapes[0].points[0].x);
  }
  // The fourth rubber wall counts where the table has four.
  std::vector<uint8_t> fourth = bytes;
  // Wall 3 starts 96 bytes into the section, and 8 more lead to the x of its point 1.
  put_f32_at(&fourth, WALLS + 3 * 32 + 8, inf);
  write_file_bytes("fourth.dat", fourth);
  ASSERT_NE(table_layout_problem("fourth.dat", 4), nullptr);
  EXPECT_EQ(
      std::string(table_layout_problem("fourth.dat", 4)).rfind("rubber wall 3, point 1: x", 0), 0u);
  // The same bytes pass for a table with two rubber walls, as wall 3 is then one it does not have.
  EXPECT_EQ(table_layout_problem("fourth.dat", 2), nullptr);
}

TEST_F(LayoutTest, UnusedShapesMayHoldAnyCount) {
  TableModel model = demo_table1();
  std::vector<uint8_t> bytes = read_file_bytes(write_layout(model));
  size_t last_shape = 4 + 19 * 5128;
  // A count of 100000 is far beyond the 256 points a record holds; it is accepted only because the
  // type written next, -2, puts the record out of use.
  put_i32_at(&bytes, last_shape + 5120, 100000);
  put_i32_at(&bytes, last_shape + 5124, -2);
  write_file_bytes("unused.dat", bytes);
  EXPECT_TRUE(table_read_layout("unused.dat"));
  EXPECT_EQ(table_layout_shapes[19].type, -2);
}

// The whole layout as the reader left it, every buffer and count.
std::vector<uint8_t> layout_snapshot() {
  // Appends raw bytes in a fixed order, so comparing two snapshots compares floats by their bits,
  // and equal NaNs match too.
  std::vector<uint8_t> out;
  auto add = [&out](const void* data, size_t size) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    out.insert(out.end(), bytes, bytes + size);
  };
  add(table_layout_shapes, sizeof table_layout_shapes);
  add(table_layout_posts, sizeof table_layout_posts);
  add(table_layout_pegs, sizeof table_layout_pegs);
  add(table_layout_blocks, sizeof table_layout_blocks);
  add(table_rubber_walls, sizeof table_rubber_walls);
  add(table_layout_segments, sizeof table_layout_segments);
  add(&table_layout_shape_count, sizeof table_layout_shape_count);
  add(&table_layout_peg_count, sizeof table_layout_peg_count);
  return out;
}

// The memory entry reads, refuses and reports every file as the path form does, over a layout
// of another version read before it; bytes past a version's size change nothing.
TEST_F(LayoutTest, BytesInMemoryReadAsTheFileDoes) {
  std::vector<uint8_t> version2 = read_file_bytes(write_layout(demo_table1()));
  std::vector<uint8_t> version1 = read_file_bytes(write_layout(demo_table3()));
  std::vector<uint8_t> longer = version2;
  longer.resize(version2.size() + 100, 0x7F);
  // One byte short but with its marker intact, so it is still measured as version 2.
  std::vector<uint8_t> short2(version2.begin(), version2.end() - 1);
  std::vector<uint8_t> bad_count = version1;
  // Version 1 has no marker, so the count of shape 0 is at 5120 and not 5124; 300 is more than the
  // 256 points a record holds.
  put_i32_at(&bad_count, 5120, 300);
  const std::vector<uint8_t> empty;
  const std::vector<uint8_t>* files[] = {&version2, &version1,  &longer,
                                         &short2,   &bad_count, &empty};
  for (const std::vector<uint8_t>* bytes : files) {
    SCOPED_TRACE(bytes->size());
    write_file_bytes("layout.dat", *bytes);
    // Version 2 is read over version 1, and the other files over version 2, so data left from the
    // earlier layout shows up in the snapshots.
    const std::vector<uint8_t>& before = bytes == &version2 ? version1 : version2;
    write_file_bytes("before.dat", before);

    ASSERT_TRUE(table_read_layout("before.dat"));
    plat_diagnostics_capture_start();
    bool from_file = table_read_layout("layout.dat");
    std::string file_message = plat_diagnostics_capture_take();
    std::vector<uint8_t> file_layout = layout_snapshot();

    // Restores the same starting layout for the second pass. Otherwise the memory reader would run
    // over the file reader's result, and anything it failed to write would go unnoticed.
    ASSERT_TRUE(table_read_layout("before.dat"));
    plat_diagnostics_capture_start();
    // The name passed is the one the file was read under, so the two messages can be compared
    // whole. For the empty file the size is 0 and the data pointer may be null.
    bool from_memory = table_read_layout_bytes(bytes->data(), bytes->size(), "layout.dat");
    EXPECT_EQ(plat_diagnostics_capture_take(), file_message);
    EXPECT_EQ(from_memory, from_file);
    EXPECT_TRUE(layout_snapshot() == file_layout);
  }
}

}  // namespace

// A refusal reaches the print function the table library was handed, one line without its end.
TEST_F(LayoutTest, RefusalsGoToTheImportedPrintFunction) {
  // Static, so the lambda can reach it without a capture and still convert to a plain function
  // pointer. It outlives a run of the test, hence the clear when the test is repeated.
  static std::vector<std::string> lines;
  lines.clear();
  table_imports.print = [](const char* line) { lines.push_back(line); };
  EXPECT_FALSE(table_read_layout("missing.dat"));
  // Comes before the assertions, because a failed ASSERT returns at once and would leave this
  // print function installed for later tests.
  table_reset_imports();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "missing.dat: the table layout cannot be opened; the table is refused");
}
