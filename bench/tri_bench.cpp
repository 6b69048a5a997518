// Triangulating a table-sized outline (a 256-point closed spline with two 24-point round holes)
// with tri_triangulate and with the GLU tessellator, in one run; prints both rates in outlines
// per second and their ratio. Each iteration builds the outline from the vertex array afresh,
// as a caller of either would.
#include "geometry/geometry.h"

#include <GL/glu.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/rate_reporter.h"
#include "tools/writers/outline_fixtures.h"

namespace {

// Compares two triangulators on one shared outline, which is built once and stays outside the
// timing. Each benchmark loop hands the same contours to its library and counts one item per
// iteration, so items_per_second means outlines per second for both. A wrong triangle count or a
// tessellator error marks the run as failed. main reads the two rates back from the reporter,
// prints their ratio and returns 1 when there is no measurement.
constexpr int OUTER_POINTS = 256;
constexpr int HOLE_POINTS = 24;

// Built on the first call and then returned by reference, so the index lists and vertices stay in
// place for both benchmarks.
const OutlineFixture& fixture() {
  static OutlineFixture f = fixture_spline_table(OUTER_POINTS, HOLE_POINTS);
  return f;
}

size_t fixture_points() {
  size_t total = 0;
  for (const auto& outline : fixture().outlines) total += outline.size();
  return total;
}

void BM_tri_triangulate(benchmark::State& state) {
  const OutlineFixture& f = fixture();
  // Two holes in an outline of n points in all give n + 2 triangles, so n + 8 entries hold the
  // result with room to spare.
  std::vector<MeshVertex> out_vertices(fixture_points() + 8);
  std::vector<TriangleRecord> out_triangles(fixture_points() + 8);
  int32_t triangles = 0;
  bool ok = true;
  for (auto _ : state) {
    ListHeader<IntListNode> set;
    fixture_fill_set(set, f);
    int32_t vertex_count = 0;
    triangles = 0;
    // The call stands before "&& ok" so that it runs even after a failure, while one failed
    // iteration still keeps ok false.
    ok = tri_triangulate(f.vertices.data(), set, {0, 0, 1}, out_vertices.data(),
                         out_triangles.data(), vertex_count, triangles) &&
         ok;
    benchmark::DoNotOptimize(out_triangles.data());
  }
  // With 256 + 2 * 24 = 304 points the expected count is 306.
  if (!ok || triangles != int32_t(fixture_points()) + 2) state.SkipWithError("bad triangulation");
  state.counters["triangles"] = triangles;
  state.SetItemsProcessed(state.iterations());
}

// The corners point into the coordinate array of the benchmark, three in a row for each triangle.
struct GluOutput {
  std::vector<const GLdouble*> corners;
  int errors = 0;
};

void GLAPIENTRY glu_begin(GLenum, void*) {}
void GLAPIENTRY glu_end(void*) {}
void GLAPIENTRY glu_edge_flag(GLboolean, void*) {}  // present so that only triangles come out
void GLAPIENTRY glu_vertex(void* vertex, void* data) {
  static_cast<GluOutput*>(data)->corners.push_back(static_cast<const GLdouble*>(vertex));
}
void GLAPIENTRY glu_error(GLenum, void* data) { ++static_cast<GluOutput*>(data)->errors; }

void BM_glu_tessellate(benchmark::State& state) {
  const OutlineFixture& f = fixture();
  // GLU is given pointers into this array, so it is filled completely before the first contour and
  // not resized afterwards.
  std::vector<GLdouble> coords;
  for (const MeshVertex& v : f.vertices) {
    coords.insert(coords.end(), {v.position.x, v.position.y, v.position.z});
  }
  GLUtesselator* tess = gluNewTess();
  gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(glu_begin));
  gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<_GLUfuncptr>(glu_end));
  gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(glu_edge_flag));
  gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(glu_vertex));
  // No combine callback is set, so contours that cross would arrive here as an error.
  gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<_GLUfuncptr>(glu_error));
  // Under the odd rule a point inside a hole is enclosed twice and counts as outside, whichever
  // way the hole runs.
  gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
  gluTessNormal(tess, 0, 0, 1);
  GluOutput output;
  for (auto _ : state) {
    // Clearing keeps the capacity, so later iterations need not grow the vector again.
    output.corners.clear();
    gluTessBeginPolygon(tess, &output);
    for (const auto& outline : f.outlines) {
      gluTessBeginContour(tess);
      for (int32_t i : outline) gluTessVertex(tess, &coords[3 * i], &coords[3 * i]);
      gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
    benchmark::DoNotOptimize(output.corners.data());
  }
  gluDeleteTess(tess);
  if (output.errors != 0) state.SkipWithError("tessellator error");
  state.counters["triangles"] = double(output.corners.size() / 3);
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_tri_triangulate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_glu_tessellate)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::printf("outline: %d spline points, two holes of %d points\n", OUTER_POINTS, HOLE_POINTS);
  RateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double ours = reporter.counter("BM_tri_triangulate", "items_per_second");
  const double theirs = reporter.counter("BM_glu_tessellate", "items_per_second");
  const bool measured =
      bench_print_ratio(ours > 0 && theirs > 0, "triangulating a spline outline with two holes",
                        bench_text("tri_triangulate %.1f outlines/s", ours),
                        bench_text("GLU tessellator %.1f outlines/s", theirs), ours / theirs);
  benchmark::Shutdown();
  return measured ? 0 : 1;
}
