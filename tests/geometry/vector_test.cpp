// Vector and plane arithmetic: results that may alias their inputs, normalisation that leaves zero
// and NaN alone, the fixed perpendicular axis and degrees in single-precision pi.
#include "geometry/internal/vector.h"

#include <gtest/gtest.h>

#include <cmath>

#include "geometry/internal/matrix.h"

namespace {

// Checks the vector and plane helpers against small cases worked out by hand, mostly within a
// tolerance. Exact comparison is kept for values that must come through untouched or hit one
// particular float. The perpendicular test changes the global vec_world_up and must set it again
// before it ends, since the tests share one process.
void expect_vec(const Vector3& v, float x, float y, float z, float tol = 1e-6f) {
  EXPECT_NEAR(v.x, x, tol);
  EXPECT_NEAR(v.y, y, tol);
  EXPECT_NEAR(v.z, z, tol);
}

TEST(Vector, ArithmeticMayWriteIntoItsInput) {
  Vector3 v = {1.0f, 2.0f, 3.0f};
  // Each call reads the v that the one before it wrote, so a wrong result carries on into the
  // later checks.
  vec_add(v, v, 1.0f, 1.0f, 1.0f);
  expect_vec(v, 2.0f, 3.0f, 4.0f);
  vec_sub(v, v, 2.0f, 0.0f, 1.0f);
  expect_vec(v, 0.0f, 3.0f, 3.0f);
  vec_scale(v, 2.0f, v.x, v.y, v.z);
  expect_vec(v, 0.0f, 6.0f, 6.0f);
  vec_negate(v, v.x, v.y, v.z);
  expect_vec(v, 0.0f, -6.0f, -6.0f);
  EXPECT_FLOAT_EQ(vec_dot(v, 1.0f, 1.0f, 1.0f), -12.0f);
  Vector4 p;
  vec_set_point(p, 1.0f, 2.0f, 3.0f);
  EXPECT_EQ(p.w, 1.0f);
}

TEST(Vector, TransformPointAddsTheTranslationRowAndMayAlias) {
  Matrix4x4 m;
  mat_identity(m);
  mat_scale(m, 2.0f, 3.0f, 4.0f);
  mat_translate(m, 10.0f, 20.0f, 30.0f);
  Vector3 p = {1.0f, 1.0f, 1.0f};
  vec_transform_point(p, p, m);
  // Scaling comes first and the translation is added unscaled: 1 * 2 + 10 = 12, 1 * 3 + 20 = 23
  // and 1 * 4 + 30 = 34.
  expect_vec(p, 12.0f, 23.0f, 34.0f);
}

TEST(Vector, NormalizeLeavesZeroAndNanAlone) {
  Vector3 zero = {0.0f, 0.0f, 0.0f};
  // Dividing by the zero length would turn the components into NaN.
  vec_normalize(zero);
  expect_vec(zero, 0.0f, 0.0f, 0.0f);
  Vector3 nan = {NAN, 1.0f, 0.0f};
  vec_normalize(nan);
  EXPECT_TRUE(std::isnan(nan.x));
  // Dividing by a NaN length would have made y NaN too, so the 1 shows that nothing was written.
  EXPECT_EQ(nan.y, 1.0f);
  Vector3 v = {3.0f, 0.0f, 4.0f};
  vec_normalize(v);
  expect_vec(v, 0.6f, 0.0f, 0.8f);
}

TEST(Vector, PlaneNormalizeAndDistance) {
  // A plane without a normal has no length to divide by, so d must stay 5.
  PlaneEquation flat = {0.0f, 0.0f, 0.0f, 5.0f};
  vec_normalize_plane(flat);
  EXPECT_EQ(flat.d, 5.0f);
  PlaneEquation plane = {0.0f, 2.0f, 0.0f, -4.0f};  // y = 2
  vec_normalize_plane(plane);
  EXPECT_FLOAT_EQ(plane.b, 1.0f);
  // d is divided by the normal's length 2 along with the normal. Distances are then y - 2,
  // negative on the side the normal points away from: y = -1 gives -3.
  EXPECT_FLOAT_EQ(plane.d, -2.0f);
  struct Case {
    float x, y, z, distance;
  } cases[] = {{0, 2, 0, 0}, {7, 5, -3, 3}, {0, -1, 0, -3}};
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(vec_plane_distance(plane, c.x, c.y, c.z), c.distance) << c.y;
  }
}

TEST(Vector, PerpendicularUsesTheFixedDownAxis) {
  // The last row passes a direction of length 5 and still expects a unit vector.
  struct Case {
    Vector3 dir;
    int flag;
    Vector3 expected;
  } cases[] = {
      {{0, 1, 0}, 0, {-1, 0, 0}},  // S = -1: parallel fallback with the sign of S
      {{0, -1, 0}, 0, {1, 0, 0}}, {{1, 0, 0}, 0, {0, -1, 0}},
      {{1, 0, 0}, 1, {0, 0, -1}},  // (1,0,0) x (0,-1,0)
      {{0, 0, 5}, 1, {1, 0, 0}},   // (0,0,1) x (0,-1,0)
  };
  vec_world_up = {0.0f, 0.0f, -1.0f};  // must not matter
  for (const Case& c : cases) {
    Vector3 out;
    vec_perpendicular(c.dir.x, c.dir.y, c.dir.z, c.flag, out);
    expect_vec(out, c.expected.x, c.expected.y, c.expected.z);
  }
  // Later tests in the same process see this value again.
  vec_world_up = {0.0f, -1.0f, 0.0f};
}

TEST(Vector, DegreesUseSinglePrecisionPi) {
  // Compared exactly: the result must be pi rounded to float. The sine and cosine get a tolerance,
  // because the cosine of a rounded half pi is not quite 0.
  EXPECT_EQ(vec_degrees_to_radians(180.0f), 3.1415927f);
  EXPECT_NEAR(vec_sin_degrees(30.0f), 0.5f, 1e-7f);
  EXPECT_NEAR(vec_cos_degrees(90.0f), 0.0f, 1e-7f);
}

}  // namespace
