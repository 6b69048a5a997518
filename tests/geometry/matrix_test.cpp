// The 4 x 4 matrices: row-major products, rotations in degrees, transforms in call order, the
// orientation and look-at fallbacks, and the planar shadow projection.
#include "geometry/internal/matrix.h"

#include <gtest/gtest.h>

namespace {

constexpr float TOL = 1e-5f;

Matrix4x4 identity() {
  Matrix4x4 m;
  mat_construct(m);
  return m;
}

Vector3 apply(const Matrix4x4& m, float x, float y, float z) {
  Vector3 out;
  vec_transform_point(out, {x, y, z}, m);
  return out;
}

void expect_vec(const Vector3& v, const Vector3& e) {
  EXPECT_NEAR(v.x, e.x, TOL);
  EXPECT_NEAR(v.y, e.y, TOL);
  EXPECT_NEAR(v.z, e.z, TOL);
}

void expect_rows(const Matrix4x4& m, const float (&rows)[9]) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(m.m[4 * r + c], rows[3 * r + c], TOL) << r << c;
  }
}

TEST(Matrix, ConstructSetAndMultiplyInRowMajorOrder) {
  Matrix4x4 a = identity();
  for (int i = 0; i < 16; ++i) EXPECT_EQ(a.m[i], (i % 5 == 0) ? 1.0f : 0.0f);
  mat_set(a, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(a.m[i], float(i + 1));
  Matrix4x4 b;
  mat_set(b, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);  // swaps columns 0 and 1
  Matrix4x4 out;
  mat_multiply(out, a, b);
  EXPECT_EQ(out.m[0], 2.0f);
  EXPECT_EQ(out.m[1], 1.0f);
  EXPECT_EQ(out.m[13], 13.0f);
  mat_multiply(out, b, a);  // swaps rows 0 and 1
  EXPECT_EQ(out.m[0], 5.0f);
  EXPECT_EQ(out.m[4], 1.0f);
}

TEST(Matrix, RotationsInDegrees) {
  Matrix4x4 euler = identity();
  mat_rotate_euler(euler, 0, 0, 90);
  expect_rows(euler, {0, -1, 0, 1, 0, 0, 0, 0, 1});
  expect_vec(apply(euler, 1, 0, 0), {0, -1, 0});

  Matrix4x4 axis = identity();
  mat_rotate_axis(axis, 0, 0, 1, 90);
  expect_rows(axis, {0, 1, 0, -1, 0, 0, 0, 0, 1});
  expect_vec(apply(axis, 1, 0, 0), {0, 1, 0});

  // Euler x then y then z, each by the negated angle about a fixed axis.
  struct Case {
    float ax, ay, az;
    Vector3 in, out;
  } cases[] = {
      {90, 0, 0, {0, 1, 0}, {0, 0, -1}},
      {0, 90, 0, {1, 0, 0}, {0, 0, 1}},
      {90, 90, 0, {0, 1, 0}, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    Matrix4x4 m = identity();
    mat_rotate_euler(m, c.ax, c.ay, c.az);
    expect_vec(apply(m, c.in.x, c.in.y, c.in.z), c.out);
  }
}

TEST(Matrix, TransformsPostMultiplyInCallOrder) {
  Matrix4x4 scale_then_move = identity();
  mat_scale(scale_then_move, 2, 2, 2);
  mat_translate(scale_then_move, 1, 2, 3);
  expect_vec(apply(scale_then_move, 1, 1, 1), {3, 4, 5});

  Matrix4x4 move_then_scale = identity();
  mat_translate(move_then_scale, 1, 2, 3);
  mat_scale(move_then_scale, 2, 2, 2);
  expect_vec(apply(move_then_scale, 1, 1, 1), {4, 6, 8});

  Matrix4x4 rotate_then_move = identity();
  mat_rotate_euler(rotate_then_move, 0, 0, 90);
  mat_translate(rotate_then_move, 10, 0, 0);
  expect_vec(apply(rotate_then_move, 1, 0, 0), {10, -1, 0});
}

TEST(Matrix, OrientFallsBackToRotatedWorldUp) {
  struct Case {
    Vector3 up, dir;
    Vector3 expected_up;  // row 2 of the result
  } cases[] = {
      {{0, -1, 0}, {0, -1, 0}, {0, 0, -1}},
      {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}},
      {{0, -1, 0}, {1, 0, 0}, {0, -1, 0}},
  };
  for (const Case& c : cases) {
    vec_world_up = c.up;
    Matrix4x4 m = identity();
    mat_orient(m, 5, 6, 7, c.dir.x, c.dir.y, c.dir.z);
    Vector3 f = {m.m[4], m.m[5], m.m[6]}, u = {m.m[8], m.m[9], m.m[10]};
    Vector3 r = {m.m[0], m.m[1], m.m[2]};
    Vector3 dir = c.dir;
    vec_normalize(dir);
    expect_vec(f, dir);
    expect_vec(u, c.expected_up);
    expect_vec(r, vec_cross(f, u));
    expect_vec(apply(m, 0, 0, 0), {5, 6, 7});
  }
  vec_world_up = {0, -1, 0};
}

TEST(Matrix, LookAtOverwritesAndMapsTheDirectionToDepth) {
  Matrix4x4 m;
  mat_set(m, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9);
  mat_look_at(m, 0, 0, -10, 0, 0, 1, 0);
  // A point ahead of the eye lies at depth 10 along z; up (0,-1,0) maps onto -y after the roll.
  expect_vec(apply(m, 0, 0, 0), {0, 0, 10});
  expect_vec(apply(m, 0, -1, -10), {0, -1, 0});
  expect_vec(apply(m, 1, 0, -10), {1, 0, 0});
  EXPECT_NEAR(m.m[3], 0, TOL);
  EXPECT_NEAR(m.m[15], 1, TOL);
}

TEST(Matrix, LookAtParallelFallbackTakesTheSignOfTheDot) {
  // Direction along world up (S = 1): up axis (1, 0, 0); against it: (-1, 0, 0). The basis maps
  // the up axis onto x before the roll of 90 degrees moves it to -y.
  for (float sign : {1.0f, -1.0f}) {
    Matrix4x4 m;
    mat_look_at(m, 0, 0, 0, 0, -sign, 0, -90);  // roll -90 cancels the built-in quarter turn
    expect_vec(apply(m, sign, 0, 0), {1, 0, 0});
    expect_vec(apply(m, 0, -sign, 0), {0, 0, 1});
  }
}

TEST(Matrix, PlanarShadowProjectsOntoThePlane) {
  Matrix4x4 m;
  mat_planar_shadow(m, 0, 10, 0, 1, 0, 1, 0, 0);
  const float p[4] = {1, 5, 0, 1};
  float out[4] = {};
  for (int c = 0; c < 4; ++c) {
    for (int k = 0; k < 4; ++k) out[c] += p[k] * m.m[4 * k + c];
  }
  EXPECT_NEAR(out[0] / out[3], 2.0f, TOL);
  EXPECT_NEAR(out[1] / out[3], 0.0f, TOL);
}

}  // namespace
