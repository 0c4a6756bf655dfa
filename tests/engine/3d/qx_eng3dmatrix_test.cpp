// Matrices against Eigen: products (also into one of their inputs),
// inverses, the three angle orders from the elementary rotations and back,
// and the projections on worked cases.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <random>

#include "qx_eng3d.h"
#include "qx_test_screen.h"

namespace {

using m3 = Eigen::Matrix<float, 3, 3, Eigen::RowMajor>;
using m4 = Eigen::Matrix<float, 4, 4, Eigen::RowMajor>;

// Eigen::Map only views the nine floats; returning by value copies them, so a result stays valid
// after the engine overwrites the matrix. RowMajor matters: with Eigen's default order each matrix
// would arrive transposed.
m3 of(const qx_tmatrix& m) { return Eigen::Map<const m3>(m.m); }
m4 of(const qx_tmatrix4& m) { return Eigen::Map<const m4>(m.m); }
qx_tmatrix to3(const m3& e) {
  qx_tmatrix m;
  Eigen::Map<m3>(m.m) = e;
  return m;
}
qx_tmatrix4 to4(const m4& e) {
  qx_tmatrix4 m;
  Eigen::Map<m4>(m.m) = e;
  return m;
}

// The elementary rotations from the tables, built here cell by cell.
m3 Rx(int32_t t) {
  // Angles are whole units with 8192 to a full turn, so 2048 is a quarter. Here that gives c = 0
  // and s = 1, and a column (x, y, z) becomes (x, z, -y).
  float c = qx_eng3d_getfcos(t), s = qx_eng3d_getfsin(t);
  m3 r;
  r << 1, 0, 0, 0, c, s, 0, -s, c;
  return r;
}
m3 Ry(int32_t t) {
  float c = qx_eng3d_getfcos(t), s = qx_eng3d_getfsin(t);
  m3 r;
  r << c, 0, -s, 0, 1, 0, s, 0, c;
  return r;
}
m3 Rz(int32_t t) {
  float c = qx_eng3d_getfcos(t), s = qx_eng3d_getfsin(t);
  m3 r;
  r << c, s, 0, -s, c, 0, 0, 0, 1;
  return r;
}

// Passes when either the relative or the cell-by-cell error is within tolerance; with tolerance 0
// both demand equal cells. A failing ASSERT leaves only this helper, so the calling loop runs on
// and can report more cases.
void near(const m3& a, const m3& b, float tolerance, const std::string& what) {
  ASSERT_TRUE(a.isApprox(b, tolerance) || (a - b).cwiseAbs().maxCoeff() <= tolerance) << what << "\n"
                                                                                        << a << "\n---\n"
                                                                                        << b;
}
// The 4 x 4 form has the absolute test alone, so a large position cell needs a wider tolerance at
// the call.
void near(const m4& a, const m4& b, float tolerance, const std::string& what) {
  ASSERT_TRUE((a - b).cwiseAbs().maxCoeff() <= tolerance) << what << "\n" << a << "\n---\n" << b;
}

}  // namespace

class qx_eng3dmatrix : public qx_test_screen {
 protected:
  // The seed is fixed and gtest builds a new fixture for each test, so a test draws the same
  // numbers on every run, whichever tests ran before it.
  std::mt19937 rng{4141};
  float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
  // Reaches nearly two and a half turns either way, so negative angles and angles past a full turn
  // are exercised too.
  int32_t anyangle() { return std::uniform_int_distribution<int32_t>(-20000, 20000)(rng); }
  m3 random3() {
    m3 m;
    for (int i = 0; i < 9; ++i) m.data()[i] = uniform(-2, 2);
    return m;
  }
  m4 random4() {
    m4 m;
    for (int i = 0; i < 16; ++i) m.data()[i] = uniform(-2, 2);
    return m;
  }
};

TEST_F(qx_eng3dmatrix, products_match_eigen_also_into_an_input) {
  for (int k = 0; k < 200; ++k) {
    m3 a = random3(), b = random3();
    qx_tmatrix first = to3(a), second = to3(b), out;
    // The second argument ends up as the left factor: out = b * a. Random factors rarely commute,
    // so swapped operands would show.
    qx_eng3d_mulmatrix(&first, &second, &out);
    near(of(out), b * a, 1e-5f, "second x first");
    qx_eng3d_mulmatrix(&first, &second, &first);
    near(of(first), b * a, 1e-5f, "into first");
    // The call before overwrote this input with the product; it has to be restored before the
    // other aliasing case.
    first = to3(a);
    qx_eng3d_mulmatrix(&first, &second, &second);
    near(of(second), b * a, 1e-5f, "into second");
    // Both inputs and the output are one object here, so a product that wrote cells before reading
    // all its inputs would fail.
    qx_tmatrix same = to3(a);
    qx_eng3d_mulmatrix(&same, &same, &same);
    near(of(same), a * a, 1e-5f, "a matrix squared in place");

    m4 c = random4(), d = random4();
    qx_tmatrix4 f4 = to4(c), s4 = to4(d), o4;
    qx_eng3d_mulmatrix4(&f4, &s4, &o4);
    near(of(o4), d * c, 1e-5f, "4 x 4");
    qx_eng3d_mulmatrix4(&f4, &s4, &s4);
    near(of(s4), d * c, 1e-5f, "4 x 4 into second");
  }
}

TEST_F(qx_eng3dmatrix, rotations_multiply_on_the_right_also_in_place) {
  for (int k = 0; k < 100; ++k) {
    m3 a = random3();
    int32_t t = anyangle();
    qx_tmatrix m = to3(a), out;
    qx_eng3d_rotatexmatrix(&m, &out, t);
    near(of(out), a * Rx(t), 1e-5f, "x");
    qx_eng3d_rotateymatrix(&m, &out, t);
    near(of(out), a * Ry(t), 1e-5f, "y");
    // The in-place case comes last because it destroys m, which the x and y cases above still
    // read.
    qx_eng3d_rotatezmatrix(&m, &m, t);
    near(of(m), a * Rz(t), 1e-5f, "z in place");

    m4 b = random4();
    m4 e = m4::Identity();
    // Only the upper-left block turns. In b * e the first three cells of every row are rotated,
    // the position row included, and the last column stays as it was.
    e.block<3, 3>(0, 0) = Ry(t);
    qx_tmatrix4 m4a = to4(b), o4;
    qx_eng3d_rotateymatrix4(&m4a, &o4, t);
    near(of(o4), b * e, 1e-5f, "4 x 4 y");
    m4 tr = m4::Identity();
    // The offset sits in the bottom row, so in b * tr each row gains its own last cell times (1.5,
    // -2, 3). The random last column of b makes that factor visible.
    tr(3, 0) = 1.5f, tr(3, 1) = -2, tr(3, 2) = 3;
    qx_eng3d_translatematrix4(&m4a, &m4a, 1.5f, -2, 3);
    near(of(m4a), b * tr, 1e-5f, "translate in place");
  }
  // The identity turned a quarter about x.
  qx_tmatrix i, r;
  qx_eng3d_matrixsetidentity(&i);
  qx_eng3d_rotatexmatrix(&i, &r, 2048);
  // Compared exactly, so the tables must hold a true 0 and 1 at the quarter turn, not values close
  // to them.
  EXPECT_EQ(r.m[4], 0.0f);
  EXPECT_EQ(r.m[5], 1.0f);
  EXPECT_EQ(r.m[7], -1.0f);
  EXPECT_EQ(r.m[8], 0.0f);
}

TEST_F(qx_eng3dmatrix, inverses_match_eigen_and_singular_ones_become_the_identity) {
  for (int k = 0; k < 200; ++k) {
    m3 a = random3() + 3 * m3::Identity();  // well conditioned
    qx_tmatrix m = to3(a);
    qx_eng3d_invertmatrix(&m);
    near(of(m), a.inverse(), 1e-4f, "3 x 3");

    m4 b = m4::Identity();
    b.block<3, 3>(0, 0) = a;
    // Positions up to 50 give the inverse large cells in its bottom row, hence the wider absolute
    // tolerance below than for the 3 x 3 case.
    b(3, 0) = uniform(-50, 50), b(3, 1) = uniform(-50, 50), b(3, 2) = uniform(-50, 50);
    qx_tmatrix4 n = to4(b);
    qx_eng3d_invertmatrix4(&n);
    near(of(n), b.inverse(), 1e-3f, "4 x 4 with last column 0 0 0 1");
  }
  qx_tmatrix zero = to3(random3());
  // Cells 3 to 5 are the middle row; zeroing them makes the determinant 0.
  zero.m[3] = zero.m[4] = zero.m[5] = 0;
  qx_eng3d_invertmatrix(&zero);
  near(of(zero), m3::Identity(), 0, "a zero row");
  m4 s = random4();
  s.block<3, 3>(0, 0).col(1).setZero();
  qx_tmatrix4 singular = to4(s);
  qx_eng3d_invertmatrix4(&singular);
  // The random last column of s is expected to be replaced by 0 0 0 1 as well; nothing but the
  // three position cells survives.
  m4 expected = m4::Identity();
  expected.row(3).head<3>() = s.row(3).head<3>();
  near(of(singular), expected, 0, "a singular block: identity, position kept");
  // The determinant is 1e-20 cubed, 1e-60, far below the smallest float, so it becomes 0 although
  // the matrix does have an inverse.
  qx_tmatrix tiny = to3(m3::Identity() * 1e-20f);
  qx_eng3d_invertmatrix(&tiny);  // the determinant underflows
  near(of(tiny), m3::Identity(), 0, "underflowing determinant");
}

TEST_F(qx_eng3dmatrix, angle_orders_are_products_of_the_elementary_rotations) {
  qx_tmatrix m;
  qx_eng3d_angletomatrixyzx(&m, 0, 0, 0);
  near(of(m), m3::Identity(), 0, "yzx of zeros");
  qx_eng3d_angletomatrixzxy(&m, 0, 0, 0);
  near(of(m), m3::Identity(), 0, "zxy of zeros");
  // This order turns by 4096 - ay about y, so zero angles still leave a half turn: cosine -1, sine
  // 0, which is the diagonal -1, 1, -1.
  qx_eng3d_angletomatrixxzy(&m, 0, 0, 0);
  near(of(m), m3(Eigen::Vector3f(-1, 1, -1).asDiagonal()), 0, "xzy of zeros");
  for (int k = 0; k < 300; ++k) {
    int32_t ax = anyangle(), ay = anyangle(), az = anyangle();
    qx_eng3d_angletomatrixyzx(&m, ax, ay, az);
    near(of(m), Ry(ay) * Rz(az) * Rx(ax), 2e-6f, "yzx");
    qx_eng3d_angletomatrixzxy(&m, ax, ay, az);
    near(of(m), Ry(ay) * Rx(ax) * Rz(az), 2e-6f, "zxy");
    qx_eng3d_angletomatrixxzy(&m, ax, ay, az);
    near(of(m), Rx(ax) * Rz(az) * Ry(4096 - ay), 2e-6f, "xzy");
    qx_tmatrix4 n;
    // Filled with a value that the expected matrix cannot contain, so a cell the builder fails to
    // write is caught, the last row and column included.
    std::fill(n.m, n.m + 16, 7.0f);
    qx_eng3d_angletomatrix4zxy(&n, ax, ay, az);
    m4 e = m4::Identity();
    e.block<3, 3>(0, 0) = Ry(ay) * Rx(ax) * Rz(az);
    near(of(n), e, 2e-6f, "4 x 4 zxy");
    float x, y, z;
    qx_eng3d_rotatepoint3d(1, 2, 3, ax, ay, az, &x, &y, &z);
    // The point is turned about x first, then y, then z, which is none of the three orders the
    // matrix builders use.
    Eigen::Vector3f p = Rz(az) * Ry(ay) * Rx(ax) * Eigen::Vector3f(1, 2, 3);
    ASSERT_NEAR(x, p.x(), 1e-5f);
    ASSERT_NEAR(y, p.y(), 1e-5f);
    ASSERT_NEAR(z, p.z(), 1e-5f);
  }
}

// Matrices are compared instead of angles because different angle triples can describe the same
// rotation.
TEST_F(qx_eng3dmatrix, angles_found_rebuild_the_same_matrix) {
  using build = void (*)(qx_tmatrix*, int32_t, int32_t, int32_t);
  using back = void (*)(qx_tmatrix*, int32_t*, int32_t*, int32_t*);
  struct order {
    const char* name;
    build make;
    back find;
    int which;  // the angle the arc-sine finds: 0 x, 2 z
  };
  const order orders[] = {{"xzy", qx_eng3d_angletomatrixxzy, qx_eng3d_matrixtoanglexzy, 2},
                          {"yzx", qx_eng3d_angletomatrixyzx, qx_eng3d_matrixtoangleyzx, 2},
                          {"zxy", qx_eng3d_angletomatrixzxy, qx_eng3d_matrixtoanglezxy, 0}};
  // Just inside a quarter turn, the range in which an arc-sine can return the angle it was given.
  std::uniform_int_distribution<int32_t> small(-2047, 2047);
  for (const order& o : orders) {
    for (int k = 0; k < 300; ++k) {
      int32_t a[3] = {small(rng), small(rng), small(rng)};
      if (k < 40) {
        // The degenerate cases: the arc-sine at a quarter turn, one angle
        // set to 0 and the other absorbing both. An arctangent recovers it
        // only within a quarter turn, so the two stay small enough.
        a[o.which] = k % 2 ? 2048 : -2048;
        // Compared by address, so an angle that happens to equal the degenerate one is still
        // halved. Each ends within 1023 units, and two of them together reach at most 2046, below
        // the quarter turn of 2048.
        for (int32_t& other : a)
          if (&other != &a[o.which]) other /= 2;
      }
      // Four cases lie 148 units short of the quarter turn: close to the degenerate case without
      // being it, with the other two angles at full range.
      if (k >= 40 && k < 44) a[o.which] = k % 2 ? 1900 : -1900;
      qx_tmatrix m, again;
      o.make(&m, a[0], a[1], a[2]);
      int32_t x, y, z;
      o.find(&m, &x, &y, &z);
      o.make(&again, x, y, z);
      // The angles come back as whole units of about 0.00077 radians, so the rebuilt matrix cannot
      // meet the tight tolerances used elsewhere.
      near(of(again), of(m), 2.5e-2f, std::string(o.name) + " " + std::to_string(a[0]) + "," + std::to_string(a[1]) +
                                         "," + std::to_string(a[2]));
    }
    // Preset to 5 so that the zeros must really be written; the OR below is 0 only if all three
    // are.
    int32_t x = 5, y = 5, z = 5;
    o.find(nullptr, &x, &y, &z);
    EXPECT_EQ(x | y | z, 0) << o.name << ": a null matrix gives zeros";
  }
}

TEST_F(qx_eng3dmatrix, rotating_three_times_alternates_between_two_matrices) {
  qx_tmatrix a, b;
  qx_eng3d_matrixsetidentity(&a);
  // Each call reads the matrix the previous one wrote and appends its rotation on the right, so
  // after three calls the result is in b.
  qx_eng3d_rotateymatrix(&a, &b, 300);
  qx_eng3d_rotatexmatrix(&b, &a, -700);
  qx_eng3d_rotatezmatrix(&a, &b, 1234);
  near(of(b), Ry(300) * Rx(-700) * Rz(1234), 1e-6f, "y, x, z");
}

TEST_F(qx_eng3dmatrix, cells_copies_scale_transpose_and_the_two_blocks) {
  qx_tmatrix m = to3(random3()), c;
  // Valid cells are 0 to 8. Just outside them, or with no matrix, reading gives 0 and writing
  // below changes nothing.
  EXPECT_EQ(qx_eng3d_matrixgetcell(&m, 9), 0.0f);
  EXPECT_EQ(qx_eng3d_matrixgetcell(&m, -1), 0.0f);
  EXPECT_EQ(qx_eng3d_matrixgetcell(nullptr, 0), 0.0f);
  EXPECT_EQ(qx_eng3d_matrixgetcell(&m, 8), m.m[8]);
  qx_tmatrix before = m;
  qx_eng3d_matrixsetcell(&m, 9, 1), qx_eng3d_matrixsetcell(&m, -1, 1);
  EXPECT_EQ(0, std::memcmp(&m, &before, sizeof m));
  qx_eng3d_matrixcopy(&m, &c);
  qx_eng3d_transposmatrix(&c);
  near(of(c), of(m).transpose(), 0, "transpose");
  qx_tmatrix4 n = to4(random4());
  EXPECT_EQ(qx_eng3d_matrix4getcell(&n, 15), n.m[15]);
  EXPECT_EQ(qx_eng3d_matrix4getcell(&n, 16), 0.0f);
  // Evaluated into its own matrix before the call, since the transpose below overwrites n in
  // place.
  m4 nt = of(n).transpose();
  qx_eng3d_transposmatrix4(&n);
  near(of(n), nt, 0, "4 x 4 transpose");
  // n still holds random cells here, so the exact comparison also proves that the scale setter
  // clears everything off the diagonal.
  qx_eng3d_setmatrix4scale(&n, 2, 3, 4);
  near(of(n), m4(Eigen::Vector4f(2, 3, 4, 1).asDiagonal()), 0, "scale");
  qx_eng3d_matrixtomatrix4(7, 8, 9, &m, &n);
  float x, y, z;
  qx_tmatrix back;
  qx_eng3d_matrix4tomatrix(&n, &x, &y, &z, &back);
  EXPECT_EQ(0, std::memcmp(&back, &m, sizeof m));
  EXPECT_EQ(x, 7); EXPECT_EQ(y, 8); EXPECT_EQ(z, 9);
  EXPECT_EQ(n.m[3], 0); EXPECT_EQ(n.m[7], 0); EXPECT_EQ(n.m[11], 0); EXPECT_EQ(n.m[15], 1);
  // x, y and z still hold 7, 8 and 9 from above, so the zeros show that a null matrix writes its
  // outputs.
  qx_eng3d_getmatrix4pos(nullptr, &x, &y, &z);
  EXPECT_EQ(x, 0); EXPECT_EQ(y, 0); EXPECT_EQ(z, 0);
}

TEST_F(qx_eng3dmatrix, projections_divide_by_the_clamped_depth) {
  qx_screen_insertmode(800, 600, 16, 0, nullptr, nullptr, "ddraw5");
  setmode(800, 600, 16);
  // The box is 640 by 480 but starts at 10, so half its size (319.5, 239.5) differs from its
  // centre (329.5, 249.5) and the checks below can tell which one a function uses.
  qx_eng3d_setclipping(10, 649, 10, 489, 32767);
  qx_eng3d_setfov(2048);
  const float f = qx_eng3d_getgenericfov();
  EXPECT_FLOAT_EQ(f, 2.0f / 480.0f);  // tan(1024 units) = 1 over 480 rows
  qx_tmatrix i;
  qx_eng3d_matrixsetidentity(&i);
  float sx, sy, sz, w;
  // Depth 0.5 is raised to 1 for the division, so w = f and sx = 4 * 240 = 960, while sz keeps the
  // unclamped 0.5.
  qx_eng3d_transform2d(&i, 4, 6, 0.5f, &sx, &sy, &sz, &w);  // behind the near plane
  EXPECT_FLOAT_EQ(w, f);
  EXPECT_FLOAT_EQ(sx, 4 / f);
  EXPECT_FLOAT_EQ(sz, 0.5f);
  float x = 1, y = 2, z = 12;
  // The first three arguments are subtracted from the point: 12 - 2 gives depth 10, so x = 24 +
  // 319.5 = 343.5 and y = 48 + 239.5 = 287.5.
  qx_eng3d_convert3dtoscreen2d(0, 0, 2, &i, &x, &y, &z);
  EXPECT_FLOAT_EQ(x, 1 / (10 * f) + 319.5f);  // half the box's size, not its centre
  EXPECT_FLOAT_EQ(y, 2 / (10 * f) + 239.5f);
  EXPECT_FLOAT_EQ(z, 10);
  x = 1, y = 2, z = 0;
  qx_eng3d_convert3dtoscreen2d(0, 0, 0, &i, &x, &y, &z);
  EXPECT_FLOAT_EQ(x, 1 / f);  // in front of the near plane: no offset
  x = 3, y = -6;
  qx_eng3d_convert2d(&x, &y, 4);
  qx_eng3d_invertconvert2d(&x, &y, 4);
  EXPECT_FLOAT_EQ(x, 3); EXPECT_FLOAT_EQ(y, -6);

  qx_tmatrix4 n = to4(random4());
  float tz3, tz2;
  qx_eng3d_matrix4transform3d(&n, 1, 2, 3, &x, &y, &tz3);
  qx_eng3d_matrix4transform2d(&n, 1, 2, 3, &sx, &sy, &tz2, &w);
  EXPECT_EQ(tz3, tz2);
  // The block multiplies the point as a column and the bottom row is added; the random last column
  // of n has no part in the result.
  Eigen::Vector3f p = of(n).block<3, 3>(0, 0) * Eigen::Vector3f(1, 2, 3) + of(n).row(3).head<3>().transpose();
  EXPECT_NEAR(x, p.x(), 1e-5f);
  EXPECT_NEAR(tz3, p.z(), 1e-5f);

  // The camera helpers: the point fitpos places the camera at lies straight
  // behind it, and the screen centre at distance d comes back as the point
  // d in front of the camera.
  qx_eng3d_fitpos(1, 2, 3, 300, 500, 77, 10, &x, &y, &z);
  float fx, fy, fz;
  qx_eng3d_getangletovector(300, 500, &fx, &fy, &fz);
  EXPECT_NEAR(x + 10 * fx, 1, 1e-4f);
  EXPECT_NEAR(y + 10 * fy, 2, 1e-4f);
  EXPECT_NEAR(z + 10 * fz, 3, 1e-4f);
  // Here the centre of the clipping box counts, (10 + 649) / 2 = 329.5, not half its size. The
  // three variables carry screen position and distance in and the world point out.
  float cx = 329.5f, cy = 249.5f, d = 10;
  qx_eng3d_invertcamera2d(1, 2, 3, 300, 500, 0, &cx, &cy, &d);
  EXPECT_NEAR(cx, 1 + 10 * fx, 1e-4f);
  EXPECT_NEAR(cy, 2 + 10 * fy, 1e-4f);
  EXPECT_NEAR(d, 3 + 10 * fz, 1e-4f);
}
