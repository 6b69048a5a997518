// Triangulation of outlines: every triangle faces along the normal, lies in the region and the
// triangles cover its area, with holes bridged, tiny holes dropped and degenerate outlines ended.
#include "geometry/internal/tri.h"

#include <gtest/gtest.h>

#include <vector>

#include "tools/writers/outline_fixtures.h"

namespace {

// Triangulates flat outlines in the xy plane and judges the result by geometry more than by exact
// triangles. A fixture holds vertices and outlines, outer ones clockwise and holes
// counterclockwise; triangulate() runs the whole algorithm on it, and expect_covers_region checks
// facing, position and total area. Later tests call the steps and predicates directly on an
// IntList of vertex indices, which they must clear themselves.
const Vector3 N = {0.0f, 0.0f, 1.0f};

// The triangle indices refer to the vertices stored here, the output array, and not to those of
// the fixture.
struct Result {
  bool ok;
  std::vector<MeshVertex> vertices;
  std::vector<TriangleRecord> triangles;
};

Result triangulate(const OutlineFixture& fixture) {
  ListHeader<IntListNode> set;
  fixture_fill_set(set, fixture);
  size_t total = 0;
  // Splicing a hole adds its own entries and two more for the bridge, so outline size plus 2 is
  // enough room. A square with a square hole gets 12 slots and uses 10.
  for (const auto& outline : fixture.outlines) total += outline.size() + 2;
  Result r;
  r.vertices.resize(total);
  r.triangles.resize(total);
  int32_t vertex_count = 0, triangle_count = 0;
  r.ok = tri_triangulate(fixture.vertices.data(), set, N, r.vertices.data(), r.triangles.data(),
                         vertex_count, triangle_count);
  // tri_triangulate must use up the set whether it succeeds or not; nothing here frees what it
  // would leave.
  EXPECT_EQ(set.count, 0);
  EXPECT_EQ(set.head, nullptr);
  // Cut to the counts written, so that the tests can read them as size().
  r.vertices.resize(vertex_count);
  r.triangles.resize(triangle_count);
  return r;
}

// Twice the area of (P0, P1, P2) measured along N: positive when the triangle faces along N.
double facing_area2(const std::vector<MeshVertex>& v, const TriangleRecord& t) {
  // The edge to P2 comes first because triangles that face along N run clockwise. For (0,0),
  // (0,1), (1,1) this is (1,1) x (0,1), with z = 1. As N is +z, z alone is the measure along it.
  Vector3 cross = vec_cross(vec_minus(v[t.indices[2]].position, v[t.indices[0]].position),
                            vec_minus(v[t.indices[1]].position, v[t.indices[0]].position));
  return cross.z;
}

// Even-odd rule: each edge to the right of the point flips the answer. Holes are counted together
// with the outer outline, so a point in a hole is flipped back to outside.
bool inside_region(const OutlineFixture& fixture, float x, float y) {
  bool inside = false;
  for (const auto& outline : fixture.outlines) {
    for (size_t i = 0; i < outline.size(); ++i) {
      const Vector3& a = fixture.vertices[outline[i]].position;
      const Vector3& b = fixture.vertices[outline[(i + 1) % outline.size()]].position;
      // The first test treats a corner exactly at height y as belonging to one side only, so it is
      // not counted twice. It also skips horizontal edges, which keeps the division from having a
      // zero divisor.
      if ((a.y > y) != (b.y > y) && x < a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y)) {
        inside = !inside;
      }
    }
  }
  return inside;
}

double region_area(const OutlineFixture& fixture) {
  double area = 0.0;
  for (const auto& outline : fixture.outlines) {
    std::vector<Point2> points;
    for (int32_t i : outline)
      points.push_back({fixture.vertices[i].position.x, fixture.vertices[i].position.y});
    area += fixture_signed_area2(points);
  }
  // For the 10 by 10 square with a hole of side 4, the doubled areas are -200 and +32, which gives
  // 168 / 2 = 84.
  return -area / 2.0;  // clockwise outer, counterclockwise holes
}

// Every triangle faces along N and lies in the region; together they cover its area.
void expect_covers_region(const OutlineFixture& fixture, const Result& r, double tolerance) {
  // Triangles are not compared in pairs: an overlap raises the sum above the region's area and a
  // gap lowers it.
  double total = 0.0;
  for (const TriangleRecord& t : r.triangles) {
    double a2 = facing_area2(r.vertices, t);
    // A sliver may come out slightly negative through rounding.
    EXPECT_GE(a2, -1e-3) << t.indices[0] << " " << t.indices[1] << " " << t.indices[2];
    total += a2 / 2.0;
    // The centroid of a sliver lies practically on an edge, where inside_region can answer either
    // way.
    if (a2 < 1e-3) continue;
    float cx = 0, cy = 0;
    for (int k = 0; k < 3; ++k) {
      cx += r.vertices[t.indices[k]].position.x / 3;
      cy += r.vertices[t.indices[k]].position.y / 3;
    }
    EXPECT_TRUE(inside_region(fixture, cx, cy)) << cx << "," << cy;
  }
  EXPECT_NEAR(total, region_area(fixture), tolerance);
}

// Vertices 0 to 3 are the outer corners and 4 to 7 the hole's, centred on (5, 5). A size of 4 puts
// the hole's corners at 3 and 7.
OutlineFixture square_with_hole(float hole_size) {
  OutlineFixture f;
  fixture_add_outline(f, {{0, 0}, {0, 10}, {10, 10}, {10, 0}});
  float lo = 5 - hole_size / 2, hi = 5 + hole_size / 2;
  fixture_add_outline(f, {{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}});
  return f;
}

TEST(Tri, ConvexSquareIsFannedFromTheFirstEntry) {
  OutlineFixture f;
  fixture_add_outline(f, {{0, 0}, {0, 1}, {1, 1}, {1, 0}});
  Result r = triangulate(f);
  EXPECT_TRUE(r.ok);
  ASSERT_EQ(r.triangles.size(), 2u);
  // Both triangles start at entry 0, and their order is part of the expectation.
  const int32_t expected[2][3] = {{0, 1, 2}, {0, 2, 3}};
  for (int t = 0; t < 2; ++t) {
    for (int k = 0; k < 3; ++k) EXPECT_EQ(r.triangles[t].indices[k], expected[t][k]);
    EXPECT_EQ(r.triangles[t].words[0], 0);
    EXPECT_EQ(r.triangles[t].byte_value, 0);
  }
  EXPECT_EQ(r.vertices.size(), 4u);
  EXPECT_EQ(r.vertices[2].position.x, 1.0f);
  EXPECT_EQ(r.vertices[3].uv0[0], 1.0f);
}

TEST(Tri, SimpleOutlinesCoverTheirArea) {
  // A simple outline of n corners gives n - 2 triangles: 6 give 4, 12 give 10 and 16 give 14.
  struct Case {
    const char* what;
    std::vector<Point2> points;  // clockwise
    size_t triangles;
  } cases[] = {
      {"L shape", {{0, 0}, {0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}}, 4},
      {"comb",
       {{0, 0},
        {0, 3},
        {1, 3},
        {1, 1},
        {2, 1},
        {2, 3},
        {3, 3},
        {3, 1},
        {4, 1},
        {4, 3},
        {5, 3},
        {5, 0}},
       10},
      {"star", {}, 14},
  };
  // Fills in the star: radii of 10 and 4 take turns, so every second corner is reflex and cannot
  // be clipped as an ear at first.
  for (int k = 0; k < 16; ++k) {
    double a = -2.0 * M_PI * k / 16;  // clockwise
    float r = (k % 2 == 0) ? 10.0f : 4.0f;
    cases[2].points.push_back({r * float(std::cos(a)), r * float(std::sin(a))});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OutlineFixture f;
    fixture_add_outline(f, c.points);
    Result r = triangulate(f);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.triangles.size(), c.triangles);
    expect_covers_region(f, r, 1e-3);
  }
}

TEST(Tri, HoleIsSplicedThroughABridgeAndLeftUncovered) {
  OutlineFixture f = square_with_hole(4);
  IntList outer, hole;
  fixture_fill_list(outer, f.outlines[0]);
  fixture_fill_list(hole, f.outlines[1]);
  // Joins entry 1 of the outer outline to entry 2 of the hole, which is vertex 6. The walk goes
  // from 1 to 6, round the hole by 7, 4 and 5 back to 6, and returns to 1, so both ends of the
  // bridge appear twice.
  tri_splice_hole(1, hole, outer, 2);
  std::vector<int32_t> spliced;
  for (IntNode* n = outer.head; n; n = n->next) spliced.push_back(n->value);
  EXPECT_EQ(spliced, (std::vector<int32_t>{0, 1, 6, 7, 4, 5, 6, 1, 2, 3}));
  list_clear_ints(outer);
  list_clear_ints(hole);

  Result r = triangulate(f);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.triangles.size(), 8u);  // 4 + 4 + 2 entries after the splice, less 2
  expect_covers_region(f, r, 1e-3);
}

// Each outer corner is as near to one hole corner as the others: the first outer corner in the
// outline whose bridge crosses nothing takes it (the first entry, which also closes the outline,
// counts as two coincident corners and is never a bridge's end). The splice walks the hole right
// after that corner, so the bridged hole corner is the next new output vertex.
TEST(Tri, OfEquallyShortBridgesTheFirstThatCrossesNothingIsTaken) {
  struct Case {
    const char* what;
    bool blocked;  // a small hole on the diagonal from (0, 10) to (3, 7)
    Point2 outer_corner, hole_corner;
  } cases[] = {{"free", false, {0, 10}, {3, 7}}, {"first blocked", true, {10, 10}, {7, 7}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OutlineFixture f = square_with_hole(4);
    // The small hole is centred on (1.5, 8.5), halfway along the bridge from (0, 10) to (3, 7),
    // which therefore has to cross it. The equally long bridge from (10, 10) to (7, 7) stays free.
    if (c.blocked) fixture_add_outline(f, {{1.3f, 8.3f}, {1.7f, 8.3f}, {1.7f, 8.7f}, {1.3f, 8.7f}});
    Result r = triangulate(f);
    EXPECT_TRUE(r.ok);
    expect_covers_region(f, r, 1e-3);
    size_t k = 0;
    // Exact comparison works because output vertices carry the fixture's positions unchanged. The
    // search stops at the last vertex if nothing matches, and the assertion after it then fails.
    while (k + 1 < r.vertices.size() && (r.vertices[k].position.x != c.outer_corner.x ||
                                         r.vertices[k].position.y != c.outer_corner.y)) {
      ++k;
    }
    ASSERT_LT(k + 1, r.vertices.size());
    EXPECT_EQ(r.vertices[k + 1].position.x, c.hole_corner.x);
    EXPECT_EQ(r.vertices[k + 1].position.y, c.hole_corner.y);
  }
}

TEST(Tri, OuterOutlineIsTheOneWithTheLongestEdge) {
  OutlineFixture f = square_with_hole(4);
  // Only the order of the outlines changes, not the vertices. The outer one must still be found,
  // by its edges of 10 against 4.
  std::swap(f.outlines[0], f.outlines[1]);  // hole first in the set
  Result r = triangulate(f);
  EXPECT_TRUE(r.ok);
  expect_covers_region(f, r, 1e-3);
}

TEST(Tri, TinyHoleIsDropped) {
  OutlineFixture f = square_with_hole(0.005f);
  Result r = triangulate(f);
  EXPECT_TRUE(r.ok);
  // Two triangles over four vertices is the bare square: no bridge and no hole corner reaches the
  // output.
  EXPECT_EQ(r.triangles.size(), 2u);
  EXPECT_EQ(r.vertices.size(), 4u);
}

TEST(Tri, SplineTableWithTwoHoles) {
  OutlineFixture f = fixture_spline_table(256, 24);
  Result r = triangulate(f);
  EXPECT_TRUE(r.ok);
  // Each of the two splices adds two entries, hence the 4; n entries give n - 2 triangles, here
  // 306.
  EXPECT_EQ(r.triangles.size(), 256u + 24 + 24 + 4 - 2);
  expect_covers_region(f, r, 1.0);
}

// These outlines have no single right answer, so the loop checks only that the call ends, makes no
// more than n - 2 triangles and uses indices within the output.
TEST(Tri, DegenerateOutlinesEndCleanly) {
  struct Case {
    const char* what;
    std::vector<Point2> points;
  } cases[] = {
      {"two points", {{0, 0}, {1, 0}}},
      {"one point", {{3, 3}}},
      {"all collinear", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
      {"repeated points", {{0, 0}, {0, 0}, {0, 1}, {0, 1}, {1, 1}, {1, 0}, {1, 0}}},
      {"all equal", {{2, 2}, {2, 2}, {2, 2}, {2, 2}}},
      {"self-touching", {{0, 0}, {0, 2}, {1, 1}, {2, 2}, {2, 0}, {1, 1}}},
      {"figure eight", {{0, 0}, {0, 1}, {1, 0}, {1, 1}}},
      {"wrong winding", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OutlineFixture f;
    fixture_add_outline(f, c.points);
    Result r = triangulate(f);
    // The sizes are unsigned, so 1 - 2 would wrap to a huge limit; short outlines get the limit 0
    // instead.
    EXPECT_LE(r.triangles.size(), c.points.size() < 3 ? 0 : c.points.size() - 2);
    for (const TriangleRecord& t : r.triangles) {
      for (int k = 0; k < 3; ++k) {
        EXPECT_GE(t.indices[k], 0);
        EXPECT_LT(t.indices[k], int32_t(r.vertices.size()));
      }
    }
  }
  OutlineFixture wrong;
  fixture_add_outline(wrong, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  EXPECT_FALSE(triangulate(wrong).ok);  // its fan faces against N
}

TEST(Tri, SimplifyRemovesStraightAndCoincidentEntries) {
  // The expected lists hold vertex indices, not positions. In the first row vertex 1 lies between
  // 0 and 2 and goes; in "folded back" it is the tip of a spike. Two points enclose nothing, so
  // the list ends up empty.
  struct Case {
    const char* what;
    std::vector<Point2> points;
    std::vector<int32_t> left;
  } cases[] = {
      {"straight", {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {0, 1}}, {0, 2, 3, 4}},
      {"coincident", {{0, 0}, {1, 0}, {1.0005f, 0.0f}, {1, 1}}, {0, 2, 3}},
      {"folded back", {{0, 0}, {2, 0}, {1, 0}, {1, 1}}, {0, 2, 3}},
      {"two points", {{0, 0}, {1, 0}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OutlineFixture f;
    fixture_add_outline(f, c.points);
    IntList outline;
    fixture_fill_list(outline, f.outlines[0]);
    tri_simplify_outline(outline, f.vertices.data());
    std::vector<int32_t> left;
    for (IntNode* n = outline.head; n; n = n->next) left.push_back(n->value);
    EXPECT_EQ(left, c.left);
    list_clear_ints(outline);
  }
}

TEST(Tri, PredicatesOnASquare) {
  OutlineFixture f;
  fixture_add_outline(
      f, {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {5, 5}, {5, 5.0005f}, {20, 5}, {2, 6}, {0, 5.01f}});
  const MeshVertex* v = f.vertices.data();
  IntList square;
  fixture_fill_list(square, {0, 1, 2, 3});
  EXPECT_EQ(tri_count_near_vertices(0, v, square), 2);  // the first entry closes the outline
  EXPECT_EQ(tri_count_near_vertices(2, v, square), 1);
  EXPECT_EQ(tri_count_near_vertices(4, v, square), 0);

  // From the centre to (20, 5) crosses the right side; a segment inside crosses nothing, and
  // one ending on a corner skips the edges at that corner.
  EXPECT_TRUE(tri_segment_crosses_outline(square, v, N, 4, 6, true));
  EXPECT_TRUE(tri_segment_crosses_outline(square, v, N, 4, 6, false));
  // Vertices 4 and 5 lie 0.0005 apart near the centre, far from every side.
  EXPECT_FALSE(tri_segment_crosses_outline(square, v, N, 4, 5, true));
  EXPECT_FALSE(tri_segment_crosses_outline(square, v, N, 4, 2, false));

  IntList with_point;
  fixture_fill_list(with_point, {0, 1, 2, 3, 7});
  // Vertex 7, at (2, 6), is the point looked for. It lies above the diagonal y = x and below x + y
  // = 10, so the first two triangles hold it and the third does not. The last has a repeated
  // corner and no area, so it holds nothing.
  EXPECT_TRUE(tri_any_vertex_inside_triangle(v, with_point, N, 0, 1, 2));
  EXPECT_TRUE(tri_any_vertex_inside_triangle(v, with_point, N, 3, 0, 1));
  EXPECT_FALSE(tri_any_vertex_inside_triangle(v, with_point, N, 1, 2, 3));
  EXPECT_FALSE(tri_any_vertex_inside_triangle(v, with_point, N, 0, 0, 2));

  IntList ring;
  fixture_fill_list(ring, {0, 1, 2, 4});
  // The two numbers after the list are entries left out of the search. No x is below 0, so the
  // first plane has nothing beyond it. The second asks for x > 6, which only vertex 2 meets at x =
  // 10; leaving it out turns the answer to false.
  EXPECT_FALSE(tri_any_vertex_beyond_plane(ring, 0, 1, v, -1, 0, 0, 0));
  EXPECT_TRUE(tri_any_vertex_beyond_plane(ring, 0, 1, v, 1, 0, 0, -6));
  EXPECT_FALSE(tri_any_vertex_beyond_plane(ring, 2, 1, v, 1, 0, 0, -6));

  // Corner 0 has a right angle yet counts as degenerate, in step with its near count of 2 above.
  // Corner 2 has the same angle, a count of 1, and does not.
  EXPECT_TRUE(tri_is_degenerate_corner(0, v, square, 3, 1));
  EXPECT_FALSE(tri_is_degenerate_corner(2, v, square, 1, 3));
  // Seen from (20, 5), the directions to (5, 5) and (0, 5.01) almost coincide.
  EXPECT_TRUE(tri_is_degenerate_corner(6, v, ring, 4, 8));  // a spike
  EXPECT_FALSE(tri_is_degenerate_corner(6, v, ring, 2, 4));
  list_clear_ints(square);
  list_clear_ints(with_point);
  list_clear_ints(ring);
}

TEST(Tri, SimpleClipperWritesOnlyIndicesAndStops) {
  OutlineFixture f;
  fixture_add_outline(f, {{0, 0}, {0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}});
  IntList outline;
  fixture_fill_list(outline, f.outlines[0]);
  // The records start with marker values: a 7 still in words after the run shows that the clipper
  // left that field alone.
  std::vector<TriangleRecord> records(8, TriangleRecord{{-1, -1, -1}, {7, 7}, 7, 7});
  int32_t count = 0;
  tri_clip_ears_simple(f.vertices.data(), outline, N, records.data(), count);
  EXPECT_EQ(count, 4);
  double area = 0;
  for (int t = 0; t < count; ++t) {
    EXPECT_EQ(records[t].words[1], 7);
    area += facing_area2(f.vertices, records[t]) / 2;
  }
  // The L is a 2 by 2 square less one unit square.
  EXPECT_NEAR(area, 3.0, 1e-5);
  list_clear_ints(outline);

  // An outline folded onto itself never yields an ear: the iteration cap ends the loop.
  OutlineFixture folded;
  std::vector<Point2> zigzag;
  for (int i = 0; i < 300; ++i) zigzag.push_back({float(i % 2), float(i)});
  fixture_add_outline(folded, zigzag);
  fixture_fill_list(outline, folded.outlines[0]);
  std::vector<TriangleRecord> many(400);
  count = 0;
  tri_clip_ears_simple(folded.vertices.data(), outline, N, many.data(), count);
  // 298 is 300 - 2, the full count for this outline; the buffer of 400 has room beyond that.
  EXPECT_LE(count, 298);
  list_clear_ints(outline);
}

// The table builder's clipper covers every simple outline exactly once, whichever way the outline
// faces: n - 2 triangles, each facing along the normal and lying inside, adding up to its area. A
// corner whose ear holds another corner must not be clipped.
TEST(Tri, SimpleClipperCoversRandomSimpleOutlinesOnce) {
  int wrong = 0;
  for (uint32_t seed = 0; seed < 400; ++seed) {
    // Runs through 5 to 28 corners, each count coming up with at least 16 different seeds.
    const int corners = 5 + int(seed % 24);
    const std::vector<Point2> clockwise = fixture_random_simple_outline(seed, corners);
    for (float facing : {1.0f, -1.0f}) {
      // Seen along -z, the same outline runs the other way round.
      OutlineFixture f;
      fixture_add_outline(f, facing > 0 ? clockwise : fixture_reversed(clockwise));
      IntList outline;
      fixture_fill_list(outline, f.outlines[0]);
      std::vector<TriangleRecord> records(corners);
      int32_t count = 0;
      tri_clip_ears_simple(f.vertices.data(), outline, {0, 0, facing}, records.data(), count);
      list_clear_ints(outline);
      records.resize(count);

      double covered = 0.0;
      bool faces_along = true, inside = true;
      for (const TriangleRecord& t : records) {
        // facing_area2 measures along +z, so the factor turns it into the area along the normal
        // this run was given.
        double a2 = facing * facing_area2(f.vertices, t);
        faces_along = faces_along && a2 > -1e-6;
        // Absolute areas, so that a triangle facing the wrong way cannot cancel out another's
        // surplus.
        covered += std::fabs(a2) / 2;
        float cx = 0, cy = 0;
        for (int k = 0; k < 3; ++k) {
          cx += f.vertices[t.indices[k]].position.x / 3;
          cy += f.vertices[t.indices[k]].position.y / 3;
        }
        inside = inside && (a2 < 1e-6 || inside_region(f, cx, cy));
      }
      // region_area is negative for the reversed outline.
      const double area = std::fabs(region_area(f));
      const bool right = count == corners - 2 && faces_along && inside &&
                         std::fabs(covered - area) < 1e-4 * (1 + area);
      // Every failing run is counted, but only the first three are printed; the check after the
      // loops fails if there was even one.
      if (!right && ++wrong <= 3) {
        ADD_FAILURE() << "seed " << seed << ", " << corners << " corners, facing " << facing << ": "
                      << count << " triangles covering " << covered << " of " << area
                      << (faces_along ? "" : ", one facing the wrong way")
                      << (inside ? "" : ", one outside");
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
