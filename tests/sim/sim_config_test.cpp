// The playfield element file: a round trip of every field, segments cut in three, ramp sets by
// table number, hostile files ended cleanly, and refusals through the imported print.
#include <cmath>

#include "sim/internal/sim_frame.h"
#include "tests/sim/sim_fixture.h"

namespace {

// Every field of every element gets its own value, so a swapped block or lock shows.
ConfigDescription distinct_description() {
  ConfigDescription d;
  // The counter runs on through every element in file order, so a value also tells its word's
  // place in the file, counted from 1.
  int32_t next = 1;
  auto fill = [&](FixtureElement& e) {
    e.x1 = next++, e.y1 = next++, e.x2 = next++, e.y2 = next++, e.x = next++, e.y = next++;
    for (int32_t& u : e.unused) u = next++;
    e.angle = next++;
  };
  for (auto& e : d.flippers) fill(e);
  for (auto& e : d.zones) fill(e);
  // The locks are numbered 3, 1, 2 as they lie in the file: their first words are 81, 91 and 101.
  fill(d.lock3), fill(d.lock1), fill(d.lock2);
  for (auto& e : d.lights) fill(e);
  for (auto& e : d.targets) fill(e);
  return d;
}

// The unused words are not compared, but the angle lies behind them, so skipping the wrong number
// of words shows up there.
void expect_element(const PlayfieldElement& got, const FixtureElement& want) {
  EXPECT_EQ(got.x1, want.x1);
  EXPECT_EQ(got.y2, want.y2);
  EXPECT_EQ(got.x, want.x);
  EXPECT_EQ(got.y, want.y);
  EXPECT_EQ(got.angle, want.angle);
}

int32_t table_number_five(int) { return 5; }
// Words 2 and 3 must both give path flag 1, and word 0 must give 0. The array has static storage
// because the import hands out a pointer to it.
int32_t flags_words[16] = {0, 2, 0, 3};
const int32_t* flags_of_row(int) { return flags_words; }

}  // namespace

TEST_F(SimTest, ConfigRoundTripKeepsOffsetsAndLockOrder) {
  const ConfigDescription d = distinct_description();
  const auto bytes = fixture_config_bytes(d);
  // 203 elements of 40 bytes make 8120, and the 16 empty paths add one 4-byte count each: 8120 +
  // 64 = 8184.
  ASSERT_EQ(bytes.size(), 8184u);
  ASSERT_TRUE(fixture_write_file(file("config.dat"), bytes));
  ASSERT_TRUE(sim_load_table_config(file("config.dat").c_str(), 5));
  for (int i = 0; i < 4; ++i) expect_element(sim_flipper_records[i], d.flippers[i]);
  for (int i = 0; i < 4; ++i) expect_element(sim_zone_records[i], d.zones[i]);
  expect_element(sim_lock3, d.lock3);
  expect_element(sim_lock1, d.lock1);
  expect_element(sim_lock2, d.lock2);
  expect_element(sim_light_records[0], d.lights[0]);
  expect_element(sim_light_records[127], d.lights[127]);
  expect_element(sim_target_records[63], d.targets[63]);
  EXPECT_EQ(sim_lock3.x1, 81);  // lock 3 follows the 8 records of 10 words
}

TEST_F(SimTest, OneStraightSegmentBecomesThreeSegments) {
  // Count and array are both input and output: the pieces replace the segment in place, so the
  // array needs room beyond the count passed in. The result is the length after cutting, 35 + 35 +
  // 25 = 95, which is 5 short of the original 100.
  PathSegment segments[SIM_PATH_MAX_SEGMENTS] = {{0, 0, 100, 0, 0}};
  int32_t count = 1;
  EXPECT_NEAR(sim_build_ramp_path(&count, segments), 95.0f, 1e-3);
  ASSERT_EQ(count, 3);
  const float ends[][2] = {{0, 35}, {35, 70}, {70, 95}};
  for (int j = 0; j < 3; ++j) {
    EXPECT_NEAR(segments[j].x0, ends[j][0], 1e-3);
    EXPECT_NEAR(segments[j].x1, ends[j][1], 1e-3);
    EXPECT_NEAR(segments[j].slope, 0.10198f, 1e-5);
  }
  // With a count of 0 the pieces still in the array must be ignored.
  count = 0;
  EXPECT_EQ(sim_build_ramp_path(&count, segments), 0.0f);
  EXPECT_EQ(count, 0);
}

TEST_F(SimTest, RampSetsByTableNumberAndSteepQuarters) {
  ConfigDescription d;
  // Four points give three segments, so a path the loader has not cut keeps a count of 3. The
  // check just past the set relies on this.
  for (int k = 0; k < 12; ++k)
    d.paths[k] = fixture_polyline({100, 900, 100, 700, 100, 500, 100, 300});
  // The gap lies inside every set, so the ramp count must come from the table number and not stop
  // at the first empty path.
  d.paths[2].clear();  // a gap
  ASSERT_TRUE(fixture_write_file(file("config.dat"), fixture_config_bytes(d)));
  struct Case {
    int number;
    int ramp_count;
    int steep;
  };
  // A steep index of -1 matches no path, so table 3 expects the ordinary slope everywhere.
  for (const Case c : {Case{1, 9, 4}, Case{2, 10, 1}, Case{3, 9, -1}}) {
    SCOPED_TRACE(c.number);
    sim_reset_imports();
    ASSERT_TRUE(sim_load_table_config(file("config.dat").c_str(), c.number));
    EXPECT_EQ(sim_ramp_count, c.ramp_count);
    EXPECT_EQ(sim_path_counts[2], 0);
    EXPECT_EQ(sim_ramp_lengths[2], 0.0f);
    for (int k = 0; k < 16; ++k) EXPECT_EQ(sim_path_flags[k], 0);
    EXPECT_EQ(sim_path_counts[c.ramp_count], 3) << "paths past the set are left as read";
    for (int k = 0; k < c.ramp_count; ++k) {
      if (k == 2) continue;
      const int n = sim_path_counts[k];
      for (int j = 0; j < n; ++j) {
        // Integer division sets the bounds: with 9 segments, 9 / 4 is 2 and 27 / 4 is 6, so
        // segments 0, 1, 7 and 8 are steep.
        const bool steep = k == c.steep && (j < n / 4 || j > 3 * n / 4);
        EXPECT_NEAR(sim_paths[k][j].slope, steep ? 0.36451f : 0.10198f, 1e-5) << k << " " << j;
      }
    }
  }
  // The import answers 5 whatever it is asked, so loading with number 4 must give the 12 ramps of
  // table 5.
  sim_imports.table_number = table_number_five;
  sim_imports.path_flags = flags_of_row;
  ASSERT_TRUE(sim_load_table_config(file("config.dat").c_str(), 4));
  EXPECT_EQ(sim_ramp_count, 12);
  EXPECT_EQ(sim_path_counts[2], 0);
  EXPECT_GT(sim_path_counts[11], 0);
  EXPECT_EQ(sim_path_flags[1], 1);
  EXPECT_EQ(sim_path_flags[3], 1);
  EXPECT_EQ(sim_path_flags[0], 0);
}

TEST_F(SimTest, LoadClearsPassageAndArmedStates) {
  ASSERT_TRUE(fixture_write_file(file("config.dat"), fixture_config_bytes(ConfigDescription{})));
  // A passage state left from an earlier table could complete a passage whose first sensor was
  // never crossed on this one.
  sim_passage_states[3] = 1;
  sim_ramp_armed[5] = -1;
  ASSERT_TRUE(sim_load_table_config(file("config.dat").c_str(), 1));
  EXPECT_EQ(sim_passage_states[3], 0);
  EXPECT_EQ(sim_ramp_armed[5], 0);
}

TEST_F(SimTest, HostileConfigFilesEndCleanlyAndLeaveNothingStale) {
  const ConfigDescription d = distinct_description();
  auto good = fixture_config_bytes(d);
  // Keeps the elements of the good file and replaces everything after them with one path count and
  // filler segments.
  auto with_count = [&](int32_t count, size_t extra_segments) {
    auto bytes = good;
    bytes.resize(SIM_CONFIG_PATHS_OFFSET);
    // The count is written low byte first, so -3 becomes FD FF FF FF.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(uint32_t(count) >> (8 * i)));
    bytes.resize(bytes.size() + extra_segments * SIM_SEGMENT_BYTES, 0x41);
    return bytes;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool complete;
  };
  // The count promises three segments but the data ends after one.
  std::vector<uint8_t> cut_mid_path = with_count(3, 1);
  const Case cases[] = {
      {"cut at 100 bytes", {good.begin(), good.begin() + 100}, false},
      {"cut before the paths", {good.begin(), good.begin() + SIM_CONFIG_PATHS_OFFSET}, false},
      {"cut inside a segment", cut_mid_path, false},
      {"count 103", with_count(103, 103), false},
      {"count 5000", with_count(5000, 10), false},
      {"negative count", with_count(-3, 0), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Load a full table first: nothing of it may survive a broken file.
    ASSERT_TRUE(fixture_write_file(file("good.dat"), good));
    ASSERT_TRUE(sim_load_table_config(file("good.dat").c_str(), 5));
    ASSERT_TRUE(fixture_write_file(file("bad.dat"), c.bytes));
    EXPECT_EQ(sim_load_table_config(file("bad.dat").c_str(), 5), c.complete);
    // Only the 100-byte file ends before the paths, two and a half records in. The last target is
    // then never reached and must read 0, not its value from the good file.
    if (c.bytes.size() < SIM_CONFIG_PATHS_OFFSET) {
      EXPECT_EQ(sim_target_records[63].x, 0);
    }
    for (int k = 0; k < 16; ++k) EXPECT_EQ(sim_path_counts[k], 0);
    EXPECT_EQ(sim_ramp_count, 0);
  }
  EXPECT_FALSE(sim_load_table_config(file("missing.dat").c_str(), 5));
  // Lock 1 has x 95 in the good file, so 0 shows that an unreadable file clears the elements too.
  EXPECT_EQ(sim_lock1.x, 0);
}

TEST_F(SimTest, ZeroLengthFinalSegmentStaysFinite) {
  // The second segment starts and ends at x 60, so dividing by its length to get a direction would
  // give NaN.
  PathSegment segments[SIM_PATH_MAX_SEGMENTS] = {{0, 0, 60, 0, 0}, {60, 0, 60, 0, 0}};
  int32_t count = 2;
  const float length = sim_build_ramp_path(&count, segments);
  EXPECT_TRUE(std::isfinite(length));
  for (int j = 0; j < count; ++j) EXPECT_TRUE(std::isfinite(sim_segment_length(segments[j])));
}

// A refusal reaches the print function the simulation was handed, one line without its end.
TEST_F(SimTest, RefusalsGoToTheImportedPrintFunction) {
  // Static, so the lambda can reach it without a capture. It outlives the test body, hence the
  // clear before use.
  static std::vector<std::string> lines;
  lines.clear();
  sim_imports.print = [](const char* line) { lines.push_back(line); };
  EXPECT_FALSE(sim_load_table_config(file("missing.dat").c_str(), 1));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], file("missing.dat") + ": cannot read the playfield element file");
  sim_imports.print = nullptr;  // no printer: the refusal stands, silently
  EXPECT_FALSE(sim_load_table_config(file("missing.dat").c_str(), 1));
  EXPECT_EQ(lines.size(), 1u);
}
