// 4 x 4 matrices of the engine: sixteen floats row by row, element (r, c) at 4*r + c, points as
// row vectors (p' = p x M) with the translation in the fourth row, angles in degrees.
// Every transform post-multiplies (m = m x X, so X applies after what m held), except
// mat_look_at, which overwrites m.
#pragma once

#include "geometry/vector.h"

struct Matrix4x4 {
  float m[16];
};

void mat_construct(Matrix4x4& m);
void mat_identity(Matrix4x4& m);
void mat_set(Matrix4x4& m, float m00, float m01, float m02, float m03, float m10, float m11,
             float m12, float m13, float m20, float m21, float m22, float m23, float m30, float m31,
             float m32, float m33);
// out = a x b; out must be neither a nor b.
void mat_multiply(Matrix4x4& out, const Matrix4x4& a, const Matrix4x4& b);
// m = m x R: rotation about the axis (taken as given, not normalised) by the angle.
void mat_rotate_axis(Matrix4x4& m, float x, float y, float z, float degrees);
// m = m x E: rotations by -ax about x, then -ay about y, then -az about z (fixed axes).
void mat_rotate_euler(Matrix4x4& m, float ax, float ay, float az);
void mat_translate(Matrix4x4& m, float x, float y, float z);
void mat_scale(Matrix4x4& m, float sx, float sy, float sz);
// m = m x O: local x to the side axis, local y to the direction, local z to the up axis, origin
// to the position; the up axis comes from vec_world_up.
void mat_orient(Matrix4x4& m, float px, float py, float pz, float dx, float dy, float dz);
// m = T(-eye) x B(direction) x E(0, 0, roll + 90), discarding what m held.
void mat_look_at(Matrix4x4& m, float ex, float ey, float ez, float dx, float dy, float dz,
                 float roll);
// Projection from the light onto the plane (w = 1 point light, w = 0 direction); the plane is
// used as given. Dividing a transformed point by its w puts it on the plane.
void mat_planar_shadow(Matrix4x4& out, float lx, float ly, float lz, float lw, float a, float b,
                       float c, float d);
