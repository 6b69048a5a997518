// The simulation's sine and cosine: correctly rounded known values, within two units of the
// library everywhere, float forms rounded once, and non-finite or huge arguments.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "sim/internal/sim_trig.h"

namespace {

// Units in the last place of double between a result and the long double library's value.
double ulps_apart(double got, long double want) {
  const double rounded = static_cast<double>(want);
  const double ulp = std::nextafter(std::fabs(rounded), INFINITY) - std::fabs(rounded);
  return static_cast<double>(std::fabs(static_cast<long double>(got) - want) / ulp);
}

}  // namespace

// Values in every quadrant, both signs and at the multiples of pi/2 (whose doubles are not
// exactly pi/2 and pi, so the results are their tiny remainders), to the last bit.
TEST(SimTrigTest, KnownValuesComeOutCorrectlyRounded) {
  struct Case {
    double x, sin, cos;
  };
  const Case cases[] = {
      {0.5, 0.479425538604203, 0.8775825618903728},
      {1.0, 0.8414709848078965, 0.5403023058681398},
      {-2.0, -0.9092974268256817, -0.4161468365471424},
      {3.0, 0.1411200080598672, -0.9899924966004454},
      {100.0, -0.5063656411097588, 0.8623188722876839},
      {1.5707963267948966, 1.0, 6.123233995736766e-17},
      {3.141592653589793, 1.2246467991473532e-16, -1.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sim_sin(c.x), c.sin) << c.x;
    EXPECT_EQ(sim_cos(c.x), c.cos) << c.x;
  }
  EXPECT_EQ(sim_sin(0.0), 0.0);
  EXPECT_TRUE(std::signbit(sim_sin(-0.0)));
  EXPECT_EQ(sim_cos(-0.0), 1.0);
}

TEST(SimTrigTest, FollowsTheLibraryWithinTwoUnitsInTheLastPlace) {
  double worst = 0;
  for (int i = -200000; i <= 200000; ++i) {
    const double x = i * 0.000731 + (i % 7) * 1e-9;  // +-146, off any grid of pi
    worst = std::fmax(worst, ulps_apart(sim_sin(x), sinl(static_cast<long double>(x))));
    worst = std::fmax(worst, ulps_apart(sim_cos(x), cosl(static_cast<long double>(x))));
  }
  EXPECT_LE(worst, 2.0);
}

// The float forms round once from double: over the angles a ball and a flipper meet they give the
// correctly rounded float, where a C library's sinf may be a bit off.
TEST(SimTrigTest, FloatResultsAreCorrectlyRounded) {
  int wrong = 0, checked = 0;
  for (float x = -8.0f; x < 8.0f; x += 0.0009765625f * 0.37f, checked += 2) {
    wrong += sim_sinf(x) != static_cast<float>(sinl(x));
    wrong += sim_cosf(x) != static_cast<float>(cosl(x));
  }
  for (int degrees = -720; degrees <= 720; ++degrees, checked += 2) {
    const float a = static_cast<float>(degrees) * 2 * 3.14159f / 360;
    wrong += sim_sinf(a) != static_cast<float>(sinl(a));
    wrong += sim_cosf(a) != static_cast<float>(cosl(a));
  }
  EXPECT_EQ(wrong, 0) << "of " << checked;
}

// Damaged data can hand the flippers and ramps any angle: no input leaves the unit circle.
TEST(SimTrigTest, NonFiniteAndHugeArgumentsAreHandled) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (double x : {nan, inf, -inf}) {
    EXPECT_TRUE(std::isnan(sim_sin(x))) << x;
    EXPECT_TRUE(std::isnan(sim_cos(x))) << x;
  }
  EXPECT_TRUE(std::isnan(sim_sinf(std::numeric_limits<float>::infinity())));
  for (double x : {1.7e6, -1e7, 1e10, 3e38, -1e22, 1e300, 1.7976931348623157e308}) {
    const double s = sim_sin(x), c = sim_cos(x);
    EXPECT_NEAR(s * s + c * c, 1.0, 1e-14) << x;
  }
  // Up to a million radians the reduction is still exact enough for nearly every bit.
  EXPECT_LE(ulps_apart(sim_sin(1.6e6), sinl(1.6e6L)), 2.0);
  EXPECT_LE(ulps_apart(sim_cos(-1.6e6), cosl(-1.6e6L)), 2.0);
}
