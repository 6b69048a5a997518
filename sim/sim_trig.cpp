// The simulation's sine and cosine: reduction by pi/2 in exact pieces and Taylor kernels, made of
// additions, multiplications and exact roundings only, so every compiler, level and machine gives
// the same bits and a seeded game's course holds everywhere.
#include "sim/internal/sim_trig.h"

#include <cmath>
#include <cstdint>

namespace {

// Pi/2 in three pieces: the first two end in 21 zero bits, so k times either is exact for every
// quadrant count k below 2^20.
constexpr double kHalfPi1 = 0x1.921fb544p+0;
constexpr double kHalfPi2 = 0x1.0b4611a6p-34;
constexpr double kHalfPi3 = 0x1.3198a2e037073p-69;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
constexpr double kTwoPi = 0x1.921fb54442d18p+2;
// Beyond this the quadrant count outgrows the exact products: the argument is first brought
// below one turn of kTwoPi with fmod, which is exact. Only damaged data gets this far.
constexpr double kLargeArgument = 0x1p20 * kHalfPi1;

// Taylor series on |r| <= pi/4, by Horner's rule on r^2; the first terms left out are below
// 1e-20. The factorials are exact in double.
constexpr double kSinTerms[] = {-1.0 / 121645100408832000.0,
                                1.0 / 355687428096000.0,
                                -1.0 / 1307674368000.0,
                                1.0 / 6227020800.0,
                                -1.0 / 39916800.0,
                                1.0 / 362880.0,
                                -1.0 / 5040.0,
                                1.0 / 120.0,
                                -1.0 / 6.0};  // r^19 down to r^3
constexpr double kCosTerms[] = {-1.0 / 6402373705728000.0,
                                1.0 / 20922789888000.0,
                                -1.0 / 87178291200.0,
                                1.0 / 479001600.0,
                                -1.0 / 3628800.0,
                                1.0 / 40320.0,
                                -1.0 / 720.0,
                                1.0 / 24.0};  // r^18 down to r^4

template <int N>
double horner(const double (&terms)[N], double r2) {
  double p = terms[0];
  for (int i = 1; i < N; ++i) p = p * r2 + terms[i];
  return p;
}

double sin_kernel(double r) {
  const double r2 = r * r;
  return r + r * r2 * horner(kSinTerms, r2);
}

double cos_kernel(double r) {
  const double r2 = r * r;
  // 1 - r2/2 rounds once; what that rounding lost is added back with the small terms.
  const double half = 0.5 * r2, w = 1.0 - half;
  return w + (((1.0 - w) - half) + r2 * r2 * horner(kCosTerms, r2));
}

// x = k * pi/2 + r with |r| <= pi/4 (a little more for the largest arguments); returns k mod 4.
int reduce(double x, double* r) {
  if (std::fabs(x) > kLargeArgument) x = std::fmod(x, kTwoPi);
  const double k = std::nearbyint(x * kTwoOverPi);
  *r = ((x - k * kHalfPi1) - k * kHalfPi2) - k * kHalfPi3;
  return static_cast<int>(static_cast<int64_t>(k) & 3);
}

}  // namespace

double sim_sin(double x) {
  if (!std::isfinite(x)) return x - x;
  if (x == 0.0) return x;  // keeps the sign of zero
  double r;
  switch (reduce(x, &r)) {
    case 0: return sin_kernel(r);
    case 1: return cos_kernel(r);
    case 2: return -sin_kernel(r);
    default: return -cos_kernel(r);
  }
}

double sim_cos(double x) {
  if (!std::isfinite(x)) return x - x;
  double r;
  switch (reduce(x, &r)) {
    case 0: return cos_kernel(r);
    case 1: return -sin_kernel(r);
    case 2: return -cos_kernel(r);
    default: return sin_kernel(r);
  }
}

float sim_sinf(float x) { return static_cast<float>(sim_sin(x)); }
float sim_cosf(float x) { return static_cast<float>(sim_cos(x)); }
