// The D3DX matrix helpers: row-vector products, the left-handed projection, the inverse.
#include "platform/d3dx9.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Checks the matrix calls against numbers worked out by hand. Matrices are written out row by row,
// then compared field by field or applied to a point with a local row-vector product, so the
// library's multiply is not used to judge itself. Points carry w = 1, which makes the fourth row
// the translation.
D3DXMATRIX matrix(std::initializer_list<float> values) {
  D3DXMATRIX m;
  int i = 0;
  for (float v : values) m.m[i / 4][i % 4] = v, i++;
  return m;
}

// out must not be the same array as in, because out[c] is zeroed before in has been read for the
// last time.
void transform(const D3DXMATRIX& m, const float in[4], float out[4]) {
  for (int c = 0; c < 4; c++) {
    out[c] = 0;
    for (int r = 0; r < 4; r++) out[c] += in[r] * m.m[r][c];
  }
}

TEST(D3DXMathTest, PerspectiveMapsNearAndFarToDepthZeroAndOne) {
  D3DXMATRIX p;
  // Half of this angle has tangent 0.5, so the vertical scale is 1 / 0.5 = 2.
  float fov = 2.0f * atanf(0.5f);
  ASSERT_EQ(D3DXMatrixPerspectiveFovLH(&p, fov, 1.25f, 0.1f, 3000.0f), &p);
  EXPECT_NEAR(p._22, 2.0f, 1e-5f);
  EXPECT_NEAR(p._11, 2.0f / 1.25f, 1e-5f);
  EXPECT_EQ(p._34, 1.0f);
  EXPECT_EQ(p._44, 0.0f);
  const float near_point[4] = {0, 0, 0.1f, 1}, far_point[4] = {0, 0, 3000.0f, 1};
  float out[4];
  transform(p, near_point, out);
  EXPECT_NEAR(out[2] / out[3], 0.0f, 1e-5f);
  transform(p, far_point, out);
  EXPECT_NEAR(out[2] / out[3], 1.0f, 1e-5f);
}

TEST(D3DXMathTest, MultiplyAppliesTheFirstMatrixFirstEvenInPlace) {
  D3DXMATRIX scale = matrix({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1});
  D3DXMATRIX move = matrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1});
  D3DXMATRIX product = scale;
  // The output is also the first input. Doubling (1, 2, 3) and then moving it gives (12, 24, 36);
  // the opposite order would give x = 22.
  D3DXMatrixMultiply(&product, &product, &move);
  const float point[4] = {1, 2, 3, 1};
  float out[4];
  transform(product, point, out);
  EXPECT_FLOAT_EQ(out[0], 12.0f);
  EXPECT_FLOAT_EQ(out[1], 24.0f);
  EXPECT_FLOAT_EQ(out[2], 36.0f);
}

TEST(D3DXMathTest, InverseUndoesAndRefusesSingularMatrices) {
  D3DXMATRIX m = matrix({0, 1, 0, 0, -2, 0, 0, 0, 0, 0, 4, 0, 5, -6, 7, 1});
  D3DXMATRIX inverse, identity;
  float determinant = 0;
  ASSERT_EQ(D3DXMatrixInverse(&inverse, &determinant, &m), &inverse);
  // The upper 2 x 2 block gives 0 * 0 - 1 * -2 = 2, times 4 on the diagonal.
  EXPECT_FLOAT_EQ(determinant, 8.0f);
  D3DXMatrixMultiply(&identity, &m, &inverse);
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++) EXPECT_NEAR(identity.m[r][c], r == c ? 1.0f : 0.0f, 1e-6f);
  // The second row is twice the first, so the determinant is 0.
  D3DXMATRIX singular = matrix({1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1});
  D3DXMATRIX untouched = m;
  EXPECT_EQ(D3DXMatrixInverse(&untouched, nullptr, &singular), nullptr);
  EXPECT_EQ(untouched._41, 5.0f);
}

}  // namespace
