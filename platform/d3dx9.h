// Our own D3DX 9 matrix helpers, with Direct3D's conventions: row-major matrices multiplied with
// row vectors (v x M), translation in the fourth row, left-handed projection onto depth 0..1.
#pragma once

#include "platform/d3d9.h"

struct D3DXMATRIX : D3DMATRIX {};

struct D3DXVECTOR4 {
  float x, y, z, w;
};

// Left-handed perspective: fov_y in radians, aspect = width / height, depth 0 at z_near and 1 at
// z_far.
D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fov_y, float aspect, float z_near,
                                       float z_far);
// out = m1 x m2 (apply m1 first); out may be either input.
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* m1, const D3DXMATRIX* m2);
// The inverse of m, or null (out untouched) when m is singular; the determinant goes to
// *determinant when asked. out may be m.
D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* determinant, const D3DXMATRIX* m);
