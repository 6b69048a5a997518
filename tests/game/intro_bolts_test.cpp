// The intro's lightning without a device: midpoint displacement reads the random table in a
// fixed order, the same seed gives the same bolt, a bolt without length stays finite, and the
// bolts' life (ageing, re-shaping, retiring by moving the last record, one birth a frame).
#include "game/intro/intro_bolts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "game/intro/intro_logo.h"
#include "sim/sim.h"

namespace {

class BoltTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rules_seed_random(7);
    intro_build_bolt_strip();
    intro_bolt_count = 0;
  }
  void TearDown() override {
    intro_free_bolt_strip();
    intro_tube_mesh = nullptr;
    mesh_destroy(box);
  }

  static void poison_points() {
    for (Vector3& p : intro_bolt_points) p.x = p.y = p.z = std::numeric_limits<float>::quiet_NaN();
  }

  MeshObject box = {};
};

TEST_F(BoltTest, SubdivisionWritesEveryPointAndReadsTwoEntriesPerCall) {
  struct Case {
    int32_t hi;
    int32_t entries;  // two per call, one call per node of the split tree
  } cases[] = {{1, 2}, {2, 6}, {4, 14}, {8, 30}, {33, 130}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hi);
    poison_points();
    intro_random_cursor = 1000;
    intro_subdivide_bolt(0, c.hi, {0, 0, 0}, {1, 2, 3});
    EXPECT_EQ(intro_random_cursor, (1000 + c.entries) % INTRO_RANDOM_TABLE_SIZE);
    for (int32_t k = 0; k <= c.hi; ++k) EXPECT_FALSE(std::isnan(intro_bolt_points[k].x)) << k;
    for (int32_t k = c.hi + 1; k < INTRO_BOLT_POINTS; ++k)
      EXPECT_TRUE(std::isnan(intro_bolt_points[k].x)) << k;
    EXPECT_EQ(intro_bolt_points[c.hi].z, 3.0f);
  }
  // lo equal to hi reads nothing and writes nothing.
  intro_random_cursor = 5;
  intro_subdivide_bolt(3, 3, {0, 0, 0}, {1, 1, 1});
  EXPECT_EQ(intro_random_cursor, 5);
}

TEST_F(BoltTest, TheSameSeedGivesTheSameBoltAndAnotherSeedAnother) {
  const Vector3 start = {-0.5f, 0.2f, 0.3f}, end = {0.6f, -0.1f, 0.4f};
  auto shape = [&](int32_t seed) {
    intro_random_cursor = seed;
    intro_make_bolt(start, end, 0.75f);
    std::vector<float> xyz;
    for (int32_t v = 0; v < INTRO_BOLT_STRIP_VERTICES; ++v) {
      const Vector3& p = intro_bolt_strip.vertices[v].position;
      xyz.insert(xyz.end(), {p.x, p.y, p.z});
    }
    return xyz;
  };
  const std::vector<float> first = shape(100);
  EXPECT_EQ(shape(100), first);
  EXPECT_NE(shape(116), first);
  // The ends are the bolt's own, and every offset stays within a ninth of the length.
  EXPECT_EQ(intro_bolt_points[0].x, start.x);
  EXPECT_EQ(intro_bolt_points[INTRO_BOLT_POINTS - 1].x, end.x);
  const float length = std::sqrt(1.1f * 1.1f + 0.3f * 0.3f + 0.1f * 0.1f);
  for (const Vector3& p : intro_bolt_points) {
    EXPECT_GE(p.x, start.x - 0.2f * length);
    EXPECT_LE(p.x, end.x + 0.2f * length);
  }
  for (int32_t f = 0; f < intro_bolt_strip.face_count; ++f)
    EXPECT_EQ(intro_bolt_strip.faces[f].colour[3], 0.75f);
  // No strip vertex sinks below the floor the strips are kept above.
  for (int32_t v = 0; v < INTRO_BOLT_STRIP_VERTICES; ++v)
    EXPECT_GE(intro_bolt_strip.vertices[v].position.z, 0.15f);
}

TEST_F(BoltTest, ABoltWithoutLengthStaysAPointOfNoWidth) {
  intro_random_cursor = 0;
  intro_make_bolt({0.2f, 0.3f, 0.4f}, {0.2f, 0.3f, 0.4f}, 1.0f);
  for (int32_t v = 0; v < INTRO_BOLT_STRIP_VERTICES; ++v) {
    const Vector3& p = intro_bolt_strip.vertices[v].position;
    EXPECT_EQ(p.x, 0.2f);
    EXPECT_EQ(p.y, 0.3f);
    EXPECT_EQ(p.z, 0.4f);
  }
}

TEST_F(BoltTest, StripIsTwoSidedWithItsCoordinates) {
  EXPECT_EQ(intro_bolt_strip.vertex_count, 64);
  EXPECT_EQ(intro_bolt_strip.face_count, 124);
  for (int32_t v = 0; v < 64; ++v) {
    EXPECT_EQ(intro_bolt_strip.vertices[v].uv0[0], v % 2 == 0 ? 0.0f : 1.0f);
    EXPECT_EQ(intro_bolt_strip.vertices[v].uv0[1], 0.125f);
  }
  // Laid flat (pair m at x = m), each segment's unit square is covered once in each winding.
  for (int32_t v = 0; v < 64; ++v)
    intro_bolt_strip.vertices[v].position = {static_cast<float>(v / 2), static_cast<float>(v % 2),
                                             0.0f};
  for (int32_t segment = 0; segment < 31; ++segment) {
    float front = 0.0f, back = 0.0f;
    for (int32_t f = 4 * segment; f < 4 * segment + 4; ++f) {
      const MeshFace& face = intro_bolt_strip.faces[f];
      const Vector3 &a = face.corners[0]->position, &b = face.corners[1]->position,
                    &c = face.corners[2]->position;
      const float area = 0.5f * ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
      (area > 0.0f ? front : back) += area;
      EXPECT_GE(std::min(std::min(a.x, b.x), c.x), static_cast<float>(segment));
      EXPECT_LE(std::max(std::max(a.x, b.x), c.x), static_cast<float>(segment + 1));
    }
    EXPECT_EQ(front, 1.0f) << "segment " << segment;
    EXPECT_EQ(back, -1.0f) << "segment " << segment;
  }
}

TEST_F(BoltTest, BoltsAgeReshapeAndRetireAndOneIsBornAFrame) {
  Matrix4x4 world;
  mat_identity(world);
  // Without a tube mesh nothing is born.
  intro_update_bolts(world, 0.0f);
  EXPECT_EQ(intro_bolt_count, 0);

  mesh_construct(box);
  mesh_make_box(box, 1, 1, 1);
  intro_tube_mesh = &box;
  for (int frame = 1; frame <= 20; ++frame) {
    intro_update_bolts(world, 0.0f);
    EXPECT_EQ(intro_bolt_count, std::min(frame, INTRO_BOLT_LIMIT));
  }
  for (int32_t i = 0; i < intro_bolt_count; ++i) EXPECT_EQ(intro_bolts[i].intensity, 1.0f);

  // Intensity exactly 0 stays; below 0 the last record takes the freed place.
  intro_bolts[0].intensity = 0.25f;  // 0.25 - 1.25 / 5 = 0
  intro_bolts[1].intensity = 0.2f;
  intro_bolts[1].age = 0.0f;
  intro_bolts[1].seed = 1020;
  const BoltRecord last = intro_bolts[intro_bolt_count - 1];
  intro_tube_mesh = nullptr;  // no births in this frame
  intro_update_bolts(world, 1.25f);
  EXPECT_EQ(intro_bolt_count, INTRO_BOLT_LIMIT - 1);
  EXPECT_EQ(intro_bolts[0].intensity, 0.0f);
  EXPECT_EQ(intro_bolts[1].start.x, last.start.x);
  EXPECT_EQ(intro_bolts[1].seed, (last.seed + 16) % INTRO_RANDOM_TABLE_SIZE);
  EXPECT_FLOAT_EQ(intro_bolts[1].intensity, 1.0f - 0.25f);
  // Ageing past 1 starts the age again with a new shape, the seed wrapping round the table.
  intro_bolts[2].age = 0.9f;
  intro_bolts[2].seed = 1020;
  intro_update_bolts(world, 0.2f);
  EXPECT_EQ(intro_bolts[2].age, 0.0f);
  EXPECT_EQ(intro_bolts[2].seed, 12);
}

TEST_F(BoltTest, BoltsRunFromTheirFarPointToAVertexOfTheTurnedLogo) {
  mesh_construct(box);
  mesh_make_box(box, 1, 1, 1);
  intro_tube_mesh = &box;
  Matrix4x4 world;
  mat_identity(world);
  mat_translate(world, 10.0f, 0.0f, 0.0f);
  for (int frame = 0; frame < INTRO_BOLT_LIMIT; ++frame) intro_update_bolts(world, 0.0f);
  int outward = 0;
  for (int32_t i = 0; i < intro_bolt_count; ++i) {
    const BoltRecord& bolt = intro_bolts[i];
    EXPECT_NEAR(bolt.end.x, 10.0f, 0.51f);  // a box vertex moved by the world matrix
    const bool five_times = std::fabs(bolt.start.x - 5.0f * bolt.end.x) < 1e-4f;
    outward += five_times;
    if (!five_times) {
      EXPECT_NEAR(bolt.start.x, 10.0f, 0.51f);
    }
  }
  EXPECT_GT(outward, 0);
  EXPECT_LT(outward, INTRO_BOLT_LIMIT);
}

}  // namespace
