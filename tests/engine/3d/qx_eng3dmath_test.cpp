// The 3D maths' tables against the C library, and the scalar functions on
// tables of cases: arctangent, vector angle, arc-sine and arc-cosine, the
// modulo, the two iterative roots, angle pairing and unit conversions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "qx_eng3d.h"
#include "qx_test_screen.h"

namespace {

constexpr double kpi = 3.14159265358979323846;
// Radians to angle units as the tables were made.
const double kunits = static_cast<double>(1303.7983f);

// True when v is a number of six decimal places (as a float holds one).
bool sixdecimals(float v) {
  double s = static_cast<double>(v) * 1e6;
  // The slack has a fixed part, 0.06 of a millionth, and a part that grows with the value because
  // a float's spacing does. Near 1 it reaches 0.18, so one arbitrary float can pass by chance, and
  // the check means something only over a whole table.
  return std::fabs(s - std::round(s)) <= 1e-7 * 1e6 * 0.6 + std::fabs(s) * 1.2e-7;
}

}  // namespace

class qx_eng3dmath : public qx_test_screen {};

TEST_F(qx_eng3dmath, sine_cosine_and_tangent_tables_hold_six_decimals_of_the_library_values) {
  for (int i = 0; i < 8192; ++i) {
    double c = std::cos(2 * kpi * i / 8192), s = std::sin(2 * kpi * i / 8192);
    // Half a unit of the sixth decimal covers the rounding of the entry, and 6e-8 the step from
    // decimal to float.
    ASSERT_NEAR(qx_eng3d_costable[i], c, 5e-7 + 6e-8) << i;
    ASSERT_NEAR(qx_eng3d_sintable[i], s, 5e-7 + 6e-8) << i;
    ASSERT_TRUE(sixdecimals(qx_eng3d_costable[i]) && sixdecimals(qx_eng3d_sintable[i])) << i;
  }
  // Index 0 stands for angle -2048, a quarter turn back, where the tangent has its pole. It is
  // pinned to an exact value and the loop starts at 1.
  EXPECT_EQ(qx_eng3d_tantable[0], -1.6331778e16f);
  for (int i = 1; i < 4096; ++i) {
    double t = std::tan(2 * kpi * (i - 2048) / 8192);
    // The second term scales with the tangent because float error is relative: at index 1 the
    // tangent is about -1303.8, which allows about 7.9e-5.
    ASSERT_NEAR(qx_eng3d_tantable[i], t, 5e-7 + std::fabs(t) * 6e-8) << i;
  }
}

TEST_F(qx_eng3dmath, arctangent_tables_follow_the_library_arctangent) {
  for (int i = 0; i < 2049; ++i) {
    double a = std::atan(i / 2048.0) * kunits;
    // This table is rounded to nearest while the next two are truncated. Entry 1024 (tangent 0.5)
    // is 604.5 before rounding and so 605.
    ASSERT_EQ(qx_eng3d_arctantable1[i], std::lround(a)) << i;
  }
  for (int i = 0; i < 960; ++i) {
    // The scale sits slightly above 8192 / (2 * pi), so entry 0 comes to 1024.0008 and truncates
    // to 1024 rather than risking 1023.
    double a = std::atan(1 + i / 64.0) * kunits;
    ASSERT_EQ(qx_eng3d_arctantable2[i], static_cast<int32_t>(a)) << i;
  }
  for (int i = 0; i < 256; ++i) {
    double a = std::atan(16 + i * 63 / 16.0) * kunits;
    ASSERT_EQ(qx_eng3d_arctantable3[i], static_cast<int32_t>(a)) << i;
  }
  // The first two tables must agree at tangent 1, or an angle would jump where the lookup changes
  // table.
  EXPECT_EQ(qx_eng3d_arctantable1[2048], 1024);
  EXPECT_EQ(qx_eng3d_arctantable2[0], 1024);
  EXPECT_EQ(qx_eng3d_arctantable2[959], 1966);
  EXPECT_EQ(qx_eng3d_arctantable3[255], 2046);
}

TEST_F(qx_eng3dmath, table_trigonometry_wraps_angles) {
  EXPECT_EQ(qx_eng3d_getfcos(8192), qx_eng3d_getfcos(0));
  EXPECT_EQ(qx_eng3d_getfcos(0), 1.0f);
  EXPECT_EQ(qx_eng3d_getfcos(-2048), qx_eng3d_getfcos(6144));
  EXPECT_EQ(qx_eng3d_getfsin(-2048), -1.0f);
  EXPECT_EQ(qx_eng3d_getfsin(2048 + 8192 * 1000), 1.0f);
  // Tangent repeats every half turn, 4096 units, so 2048 lands on the pole entry of -2048 and
  // returns the negative value.
  EXPECT_EQ(qx_eng3d_getftan(4096 + 100), qx_eng3d_getftan(100));
  EXPECT_EQ(qx_eng3d_getftan(2048), -1.6331778e16f);
  EXPECT_EQ(qx_eng3d_getftan(1024), 1.0f);
  EXPECT_EQ(qx_eng3d_getftan(-1024), -1.0f);
}

TEST_F(qx_eng3dmath, arctangent_and_vector_angle_cases) {
  struct row {
    float v;
    int32_t angle;
  };
  // Past the last table the result stays at 2047, one short of a quarter turn, and NAN ends there
  // too.
  const row arctan[] = {{0, 0},       {1, 1024},    {-1, -1024},     {16, 1966},       {2000, 2047},
                        {-2000, -2047}, {0.5f, 605}, {1024, 2046},  {1.0001f, 1024}, {NAN, 2047},
                        {INFINITY, 2047}, {-INFINITY, -2047}};
  for (const row& r : arctan) EXPECT_EQ(qx_eng3d_getarctan(r.v), r.angle) << r.v;
  // Against the library over the three ranges: the entry of the step the
  // value falls in (steps of 1/2048, 1/64 and 63/16), truncated or rounded.
  const double units = 8192 / (2 * kpi);
  for (float v = -1500.0f; v <= 1500.0f; v += 0.37f) {
    double a = std::fabs(static_cast<double>(v));
    double step = a <= 1 ? 1 / 2048.0 : a <= 16 ? 1 / 64.0 : 63 / 16.0;
    // The lower bound looks one whole step back, since the lookup may use the entry below the
    // value: 20 falls in the entry for 19.9375.
    double hi = std::atan(a) * units + 0.51, lo = std::atan(std::max(a - step, 0.0)) * units - 1.01;
    int32_t r = qx_eng3d_getarctan(v) * (v < 0 ? -1 : 1);
    ASSERT_LE(r, hi) << v;
    ASSERT_GE(r, std::min(lo, 2047.0)) << v;
  }
  struct pair {
    float a, b;
    int32_t angle;
  };
  // Results are not brought into one turn: (1, -0.5) gives -605 while (1, -1) gives 7168, so
  // callers comparing angles must wrap them first. The null vector gives 2048.
  const pair argument[] = {{1, 0, 0},        {0, 1, 2048},   {-1, 0, 4096}, {0, -1, 6144}, {1, -1, 7168},
                           {1, -0.5f, -605}, {1, 1, 1024},   {1.0001f, 1, 1024}, {1, 1.0001f, 1024},
                           {0, 0, 2048},     {-1, -1, 5120}, {-1, 0.5f, 4096 - 605}};
  for (const pair& p : argument) EXPECT_EQ(qx_eng3d_getargument(p.a, p.b), p.angle) << p.a << "," << p.b;
}

TEST_F(qx_eng3dmath, arc_sine_and_arc_cosine_follow_the_library) {
  struct row {
    float v;
    int32_t acos, asin;
  };
  // Inputs beyond 1 or -1 give the result of the nearer end. At 0 the arc-cosine is 2047, so the
  // two functions need not add up to 2048.
  const row rows[] = {{1, 0, 2048}, {-1, 4096, -2048}, {0, 2047, 0}, {2, 0, 2048}, {-7, 4096, -2048}};
  for (const row& r : rows) {
    EXPECT_EQ(qx_eng3d_fastarccos(r.v), r.acos) << r.v;
    EXPECT_EQ(qx_eng3d_fastarcsin(r.v), r.asin) << r.v;
  }
  for (float v = -0.999f; v < 1.0f; v += 0.0131f) {
    double units = 8192 / (2 * kpi);
    ASSERT_NEAR(qx_eng3d_fastarccos(v), std::acos(v) * units, 1.2) << v;
    ASSERT_NEAR(qx_eng3d_fastarcsin(v), std::asin(v) * units, 1.2) << v;
  }
}

TEST_F(qx_eng3dmath, modulo_roots_pairing_and_conversions) {
  // A negative value comes back inside the divisor's range: -1 / 4 lies 0.75 above -1, and 0.75 *
  // 4 is 3, where fmod would give -1.
  EXPECT_FLOAT_EQ(qx_eng3d_fastmodulo(-1, 4), 3.0f);
  EXPECT_FLOAT_EQ(qx_eng3d_fastmodulo(5, 4), 1.0f);
  EXPECT_FLOAT_EQ(qx_eng3d_fastmodulo(7.5f, 2), 1.5f);
  EXPECT_EQ(qx_eng3d_fastmodulo(5, 0), 0.0f);  // no guard: the quotient is no integer, its fraction 0
  EXPECT_EQ(qx_eng3d_fastmodulo(0, 0), 0.0f);

  // Neither root reaches 0 for input 0, so a result must not be compared with zero.
  EXPECT_NEAR(qx_eng3d_sqrt(0), 5e-7, 2e-7);
  EXPECT_NEAR(qx_eng3d_fastsqrt(0), 0.0005, 0.0002);
  EXPECT_EQ(qx_eng3d_sqrt(4), 2.0f);
  // The fast root's error depends on the size of its input: 0.46 too high here, but almost a third
  // too low at 1000000.
  EXPECT_NEAR(qx_eng3d_fastsqrt(10000), 100.46, 0.01);
  EXPECT_NEAR(qx_eng3d_fastsqrt(1000000), 681.6, 0.1);
  EXPECT_FLOAT_EQ(qx_eng3d_sqrt(10000), 100.0f);
  EXPECT_FLOAT_EQ(qx_eng3d_sqrt(1000000), 1000.0f);

  struct pairing {
    int32_t a, b, outa, outb;
  };
  // Both angles are wrapped into one turn, then the smaller gains 8192 if they are more than half
  // a turn apart. So -100 becomes 8092 and 50 becomes 8242, 150 apart; a gap of exactly 4096 is
  // left alone.
  const pairing pairs[] = {{100, 8000, 8292, 8000}, {0, 4096, 0, 4096}, {8000, 100, 8000, 8292},
                           {-100, 50, 8092, 8242},    {4096, 0, 4096, 0}, {16384 + 5, 8191, 8197, 8191}};
  for (const pairing& p : pairs) {
    int32_t a = p.a, b = p.b;
    qx_eng3d_prepinterpolang(&a, &b);
    EXPECT_EQ(a, p.outa) << p.a << "," << p.b;
    EXPECT_EQ(b, p.outb) << p.a << "," << p.b;
  }

  EXPECT_EQ(qx_eng3d_fabsolute(-2.5f), 2.5f);
  EXPECT_EQ(qx_eng3d_iabsolute(-7), 7);
  // The lowest integer has no positive counterpart in 32 bits, so the result can still be
  // negative.
  EXPECT_EQ(qx_eng3d_iabsolute(INT32_MIN), INT32_MIN);
  EXPECT_FLOAT_EQ(qx_eng3d_angtodeg(-2048), 270.0f);
  EXPECT_FLOAT_EQ(qx_eng3d_angtodeg(8191), 359.956055f);
  // Degrees to units keeps sign and whole turns, whereas units to degrees wraps first: -90 gives
  // -2048, which converts back to 270.
  EXPECT_EQ(qx_eng3d_degtoang(-90), -2048);
  EXPECT_EQ(qx_eng3d_degtoang(720), 16384);
  EXPECT_NEAR(qx_eng3d_angtorad(2048), kpi / 2, 1e-6);
  EXPECT_EQ(qx_eng3d_radtoang(-3.0f), -3911);  // -3911.39, truncated toward zero
  EXPECT_NEAR(qx_eng3d_degtorad(180), kpi, 1e-6);
  EXPECT_NEAR(qx_eng3d_radtodeg(static_cast<float>(kpi)), 180.0, 1e-4);
  EXPECT_EQ(qx_eng3d_convertanimationtofps(65536), 1000);
  EXPECT_EQ(qx_eng3d_convertanimationtofps(-1), -1);
  // -65536 / 1000 is -65.536 and drops its fraction toward zero, while the opposite conversion
  // takes -0.015 down to -1.
  EXPECT_EQ(qx_eng3d_convertfpstoanimation(-1), -65);
  EXPECT_EQ(qx_eng3d_convertfpstoanimation(1000), 65536);
  EXPECT_EQ(qx_eng3d_convertfpstoanimation(65536), 0);  // the 32-bit shift drops the high bits
}
