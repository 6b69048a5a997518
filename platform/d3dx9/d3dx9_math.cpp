// The D3DX matrix helpers the engine uses.
#include "platform/d3dx9.h"

#include <cmath>

// Builds, multiplies and inverts 4 x 4 matrices for row vectors, so the product m1 * m2 applies m1
// first. The functions share no state, and each writes its result through out. Only the inverse
// can refuse, returning null with out untouched. The product and the inverse are finished in local
// storage first, so out may be one of their inputs.
D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fov_y, float aspect, float z_near,
                                       float z_far) {
  float y_scale = 1.0f / tanf(fov_y * 0.5f);
  float x_scale = y_scale / aspect;
  // z_near and z_far must differ. Depth runs from 0 at z_near to 1 at z_far: with 1 and 101, depth
  // is 1.01, so z = 101 gives (101 * 1.01 - 1.01) / 101 = 1.
  float depth = z_far / (z_far - z_near);
  *out = {};
  out->m[0][0] = x_scale;
  out->m[1][1] = y_scale;
  out->m[2][2] = depth;
  out->m[2][3] = 1.0f;
  out->m[3][2] = -z_near * depth;
  return out;
}

D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* m1, const D3DXMATRIX* m2) {
  D3DXMATRIX product;
  for (int row = 0; row < 4; row++)
    for (int column = 0; column < 4; column++) {
      float sum = 0.0f;
      for (int k = 0; k < 4; k++) sum += m1->m[row][k] * m2->m[k][column];
      product.m[row][column] = sum;
    }
  *out = product;
  return out;
}

D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* determinant, const D3DXMATRIX* m) {
  // Cofactor expansion through the 2 x 2 minors of the upper and lower row pairs.
  const float(*a)[4] = m->m;
  // A product of two floats is exact in double. s0 to s5 take columns 01, 02, 03, 12, 13 and 23 of
  // the upper rows; c0 to c5 take the same columns of the lower rows.
  double s0 = double(a[0][0]) * a[1][1] - double(a[1][0]) * a[0][1];
  double s1 = double(a[0][0]) * a[1][2] - double(a[1][0]) * a[0][2];
  double s2 = double(a[0][0]) * a[1][3] - double(a[1][0]) * a[0][3];
  double s3 = double(a[0][1]) * a[1][2] - double(a[1][1]) * a[0][2];
  double s4 = double(a[0][1]) * a[1][3] - double(a[1][1]) * a[0][3];
  double s5 = double(a[0][2]) * a[1][3] - double(a[1][2]) * a[0][3];
  double c5 = double(a[2][2]) * a[3][3] - double(a[3][2]) * a[2][3];
  double c4 = double(a[2][1]) * a[3][3] - double(a[3][1]) * a[2][3];
  double c3 = double(a[2][1]) * a[3][2] - double(a[3][1]) * a[2][2];
  double c2 = double(a[2][0]) * a[3][3] - double(a[3][0]) * a[2][3];
  double c1 = double(a[2][0]) * a[3][2] - double(a[3][0]) * a[2][2];
  double c0 = double(a[2][0]) * a[3][1] - double(a[3][0]) * a[2][1];
  // Each upper minor meets the lower minor of the two columns it leaves out, as s0 (columns 0 and
  // 1) with c5 (columns 2 and 3).
  double det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
  // Stored before the singular test, so the caller gets it on failure too.
  if (determinant) *determinant = static_cast<float>(det);
  if (det == 0.0 || !std::isfinite(det)) return nullptr;
  double inv = 1.0 / det;
  double r[4][4];
  r[0][0] = (a[1][1] * c5 - a[1][2] * c4 + a[1][3] * c3) * inv;
  r[0][1] = (-a[0][1] * c5 + a[0][2] * c4 - a[0][3] * c3) * inv;
  r[0][2] = (a[3][1] * s5 - a[3][2] * s4 + a[3][3] * s3) * inv;
  r[0][3] = (-a[2][1] * s5 + a[2][2] * s4 - a[2][3] * s3) * inv;
  r[1][0] = (-a[1][0] * c5 + a[1][2] * c2 - a[1][3] * c1) * inv;
  r[1][1] = (a[0][0] * c5 - a[0][2] * c2 + a[0][3] * c1) * inv;
  r[1][2] = (-a[3][0] * s5 + a[3][2] * s2 - a[3][3] * s1) * inv;
  r[1][3] = (a[2][0] * s5 - a[2][2] * s2 + a[2][3] * s1) * inv;
  r[2][0] = (a[1][0] * c4 - a[1][1] * c2 + a[1][3] * c0) * inv;
  r[2][1] = (-a[0][0] * c4 + a[0][1] * c2 - a[0][3] * c0) * inv;
  r[2][2] = (a[3][0] * s4 - a[3][1] * s2 + a[3][3] * s0) * inv;
  r[2][3] = (-a[2][0] * s4 + a[2][1] * s2 - a[2][3] * s0) * inv;
  r[3][0] = (-a[1][0] * c3 + a[1][1] * c1 - a[1][2] * c0) * inv;
  r[3][1] = (a[0][0] * c3 - a[0][1] * c1 + a[0][2] * c0) * inv;
  r[3][2] = (-a[3][0] * s3 + a[3][1] * s1 - a[3][2] * s0) * inv;
  r[3][3] = (a[2][0] * s3 - a[2][1] * s1 + a[2][2] * s0) * inv;
  for (int row = 0; row < 4; row++)
    for (int column = 0; column < 4; column++)
      out->m[row][column] = static_cast<float>(r[row][column]);
  return out;
}
