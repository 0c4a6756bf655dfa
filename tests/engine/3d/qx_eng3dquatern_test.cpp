// Animation keys against Eigen's quaternions: the product, the transposed
// matrix convention, matrix to quaternion (the conjugate, within the fast
// root's error) and angles to quaternion; interpolation on worked cases.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <Eigen/Geometry>
#include <random>

#include "qx_eng3d.h"
#include "qx_test_screen.h"

namespace {

using m3 = Eigen::Matrix<float, 3, 3, Eigen::RowMajor>;
// Map reads the nine floats row by row, so element (row, col) is m.m[3 * row + col]. Returning m3
// by value copies them, and the result outlives the matrix passed in.
m3 eigenof(const qx_tmatrix& m) { return Eigen::Map<const m3>(m.m); }

qx_tquatern key(const Eigen::Quaternionf& q) {
  qx_tquatern k{};
  k.qx = q.x(), k.qy = q.y(), k.qz = q.z(), k.qw = q.w();
  return k;
}
// Eigen's constructor takes w first while the key is filled x, y, z, w; passing the fields in key
// order would build another rotation without an error.
Eigen::Quaternionf quat(const qx_tquatern& k) { return Eigen::Quaternionf(k.qw, k.qx, k.qy, k.qz); }

// One turn is 8192 steps, so t = 2048 is a quarter turn: about axis 2 it gives c = 0, s = 1 and
// the rows (0, 1, 0), (-1, 0, 0), (0, 0, 1), the transpose of the usual column-vector rotation.
// The axis must be 0, 1 or 2, or r stays unset.
m3 elementary(int axis, int32_t t) {
  float c = qx_eng3d_getfcos(t), s = qx_eng3d_getfsin(t);
  m3 r;
  if (axis == 0) r << 1, 0, 0, 0, c, s, 0, -s, c;
  if (axis == 1) r << c, 0, -s, 0, 1, 0, s, 0, c;
  if (axis == 2) r << c, s, 0, -s, c, 0, 0, 0, 1;
  return r;
}

}  // namespace

class qx_eng3dquatern : public qx_test_screen {
 protected:
  std::mt19937 rng{909};
  // Four normal draws scaled to length 1 spread evenly over all rotations. The fixed seed repeats
  // the same sequence on each run, and each test starts it anew because the fixture is built per
  // test.
  Eigen::Quaternionf unit() {
    std::normal_distribution<float> n;
    Eigen::Quaternionf q(n(rng), n(rng), n(rng), n(rng));
    return q.normalized();
  }
};

TEST_F(qx_eng3dquatern, products_and_matrices_match_eigen) {
  for (int k = 0; k < 300; ++k) {
    Eigen::Quaternionf a = unit(), b = unit();
    qx_tquatern ka = key(a), kb = key(b), out{};
    // Markers in fields the product must leave alone: only the four quaternion components may
    // change.
    out.px = 5, out.spare = 9;
    qx_eng3d_mulquatern(&ka, &kb, &out);
    Eigen::Quaternionf p = a * b;
    ASSERT_NEAR(out.qx, p.x(), 1e-5f);
    ASSERT_NEAR(out.qy, p.y(), 1e-5f);
    ASSERT_NEAR(out.qz, p.z(), 1e-5f);
    ASSERT_NEAR(out.qw, p.w(), 1e-5f);
    ASSERT_EQ(out.px, 5);
    ASSERT_EQ(out.spare, 9);
    // The transposed convention, and the product's matrix as the matrix product.
    qx_tmatrix ma, mb, mp, prod;
    qx_eng3d_quaterntomatrix(&ka, &ma);
    qx_eng3d_quaterntomatrix(&kb, &mb);
    qx_eng3d_quaterntomatrix(&out, &mp);
    ASSERT_TRUE(eigenof(ma).isApprox(m3(a.toRotationMatrix().transpose()), 1e-5f));
    // Transposing reverses a product: with R(ab) = R(a)R(b), the matrix of the product is mb * ma
    // in Eigen's notation. Passing ma first must therefore give that order, and swapping the
    // arguments would break the check.
    qx_eng3d_mulmatrix(&ma, &mb, &prod);
    ASSERT_TRUE(eigenof(mp).isApprox(eigenof(prod), 1e-4f));
    // Back from the matrix: the conjugate, with the fast root's scale, in
    // whichever branch the matrix picks.
    qx_tquatern back{};
    qx_eng3d_matrixtoquatern(&ma, &back);
    Eigen::Quaternionf c = quat(back).normalized(), conj = a.conjugate();
    // The absolute value accepts q and -q, which are the same rotation. After normalising, 0.995
    // allows about 5.7 degrees between the quaternions, some 11.5 degrees of rotation.
    ASSERT_GT(std::fabs(c.dot(conj)), 0.995f) << k;
    // The 4 x 4 forms carry the position and keep the last column above 1.
    qx_tmatrix4 m4;
    // The fill shows which entries are written: m[3], m[7] and m[11] must keep it, while m[15]
    // becomes 1 and the position goes to the fourth row.
    std::fill(m4.m, m4.m + 16, 3.0f);
    ka.px = 1, ka.py = 2, ka.pz = 3;
    qx_eng3d_quaterntomatrix4(&ka, &m4);
    EXPECT_EQ(m4.m[3], 3); EXPECT_EQ(m4.m[7], 3); EXPECT_EQ(m4.m[11], 3); EXPECT_EQ(m4.m[15], 1);
    EXPECT_EQ(m4.m[12], 1); EXPECT_EQ(m4.m[14], 3);
    qx_tquatern back4{};
    qx_eng3d_matrix4toquatern(&m4, &back4);
    EXPECT_EQ(back4.qx, back.qx);
    EXPECT_EQ(back4.pz, 3);
  }
}

TEST_F(qx_eng3dquatern, matrix_to_quaternion_cases) {
  qx_tmatrix m;
  qx_tquatern k{};
  qx_eng3d_matrixsetidentity(&m);
  qx_eng3d_matrixtoquatern(&m, &k);
  EXPECT_EQ(k.qx, 0); EXPECT_EQ(k.qy, 0); EXPECT_EQ(k.qz, 0); EXPECT_EQ(k.qw, 1);
  Eigen::Map<m3>(m.m) = elementary(2, 2048);
  qx_eng3d_matrixtoquatern(&m, &k);
  EXPECT_NEAR(k.qx, 0, 1e-6f); EXPECT_NEAR(k.qy, 0, 1e-6f);
  // The input is the transpose of a positive quarter turn, hence the negative qz; 0.7071 is the
  // sine of 45 degrees, half the turn.
  EXPECT_NEAR(k.qz, -0.7071f, 0.05f); EXPECT_NEAR(k.qw, 0.7071f, 0.05f);
  // Half turns: the trace is -1, each diagonal branch in turn.
  for (int axis = 0; axis < 3; ++axis) {
    Eigen::Map<m3>(m.m) = elementary(axis, 4096);
    qx_eng3d_matrixtoquatern(&m, &k);
    const float v[3] = {k.qx, k.qy, k.qz};
    // A half turn about an axis and its opposite are the same rotation, so either sign is
    // accepted.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(std::fabs(v[i]), i == axis ? 1.0f : 0.0f, 1e-6f) << axis;
    EXPECT_NEAR(k.qw, 0, 1e-6f);
  }
}

TEST_F(qx_eng3dquatern, angles_give_the_rotation_of_rotatepoint3d) {
  qx_tquatern k{};
  qx_eng3d_angletoquatern(&k, 0, 0, 0);
  EXPECT_EQ(k.qx, 0); EXPECT_EQ(k.qy, 0); EXPECT_EQ(k.qz, 0); EXPECT_EQ(k.qw, 1);
  qx_eng3d_angletoquatern(&k, 4096, 0, 0);
  EXPECT_EQ(k.qx, 1); EXPECT_EQ(k.qy, 0); EXPECT_EQ(k.qz, 0); EXPECT_EQ(k.qw, 0);
  std::uniform_int_distribution<int32_t> any(-9000, 9000);
  for (int n = 0; n < 300; ++n) {
    // The range passes a full turn of 8192 both ways, so wrapped angles are covered too. Clearing
    // the low bit also works below zero: -8999 becomes -9000.
    int32_t ax = any(rng) & ~1, ay = any(rng) & ~1, az = any(rng) & ~1;  // even: halves are exact
    qx_eng3d_angletoquatern(&k, ax, ay, az);
    qx_tmatrix m;
    qx_eng3d_quaterntomatrix(&k, &m);
    // Read against column vectors, the x turn applies first, then y, then z.
    m3 e = elementary(2, az) * elementary(1, ay) * elementary(0, ax);
    ASSERT_TRUE((eigenof(m) - e).cwiseAbs().maxCoeff() < 1e-5f) << ax << "," << ay << "," << az;
  }
}

TEST_F(qx_eng3dquatern, interpolation_cases) {
  qx_tquatern a{1, 2, 3, 0, 10, 20, 30, 0.5f}, b{3, 6, 9, 0, 20, 40, 60, 1.5f}, out{};
  out.spare = 42;
  qx_eng3d_interpolquatern(&a, &b, &out, 0);
  EXPECT_EQ(out.px, 1); EXPECT_EQ(out.qz, 30); EXPECT_EQ(out.qw, 0.5f); EXPECT_EQ(out.spare, 42);
  qx_eng3d_interpolquatern(&a, &b, &out, 1);
  EXPECT_EQ(out.pz, 9); EXPECT_EQ(out.qy, 40); EXPECT_EQ(out.qw, 1.5f); EXPECT_EQ(out.spare, 42);
  qx_eng3d_interpolquatern(&a, &b, &out, 0.25f);
  // Plain linear steps, with no renormalising: py = 2 + (6 - 2) * 0.25 = 3 and qx = 10 + (20 - 10)
  // * 0.25 = 12.5, both exact in a float.
  EXPECT_EQ(out.py, 3); EXPECT_EQ(out.qx, 12.5f);

  // aafter and bafter are the angles left in the input keys: the call rewrites its sources as well
  // as the output.
  struct row {
    float a, b, t, out, aafter, bafter;
  };
  // From 8000 to 100 the gap exceeds half a turn, so 100 becomes 8292 and the middle is 8146. A
  // gap of exactly 4096 stays as it is. In the last row -100.7 loses its fraction and wraps to
  // 8092, and 16484 wraps to 100, then rises to 8292.
  const row rows[] = {{8000, 100, 0.5f, 8146, 8000, 8292},
                      {0, 4096, 0.5f, 2048, 0, 4096},
                      {100, 8000, 0.5f, 8146, 8292, 8000},
                      {-100.7f, 16484, 0.25f, 8092 + (8292 - 8092) * 0.25f, 8092, 8292}};
  for (const row& r : rows) {
    qx_tquatern ka{0, 0, 0, 0, r.a, r.a, r.a, 0}, kb{4, 4, 4, 0, r.b, r.b, r.b, 0}, o{};
    o.qw = 77;
    qx_eng3d_interpolquaternposang(&ka, &kb, &o, r.t);
    EXPECT_FLOAT_EQ(o.qy, r.out) << r.a << " to " << r.b;
    EXPECT_EQ(ka.qz, r.aafter);
    EXPECT_EQ(kb.qx, r.bafter);
    EXPECT_EQ(o.qw, 77);
    EXPECT_FLOAT_EQ(o.px, 4 * r.t);
  }
}

TEST_F(qx_eng3dquatern, null_keys_do_nothing_and_new_keys_are_zero) {
  qx_tquatern* k = qx_eng3d_quaternnew();
  ASSERT_NE(k, nullptr);
  EXPECT_TRUE(qx_is32(k));
  EXPECT_EQ(k->qw, 0); EXPECT_EQ(k->px, 0);
  qx_eng3d_quaternsetpos(k, 1, 2, 3);
  qx_eng3d_quaternsetang(k, 4, 5, 6, 7);
  float x = 0, y = 0, z = 0, w = 0;
  qx_eng3d_quaterngetang(k, &x, &y, &z, &w);
  EXPECT_EQ(w, 7);
  qx_eng3d_quaterngetpos(nullptr, &x, &y, &z);
  EXPECT_EQ(x, 4);  // untouched
  // The valid key is also the output in these two calls, so a write made despite the null would
  // show in qx, which must still be 4.
  qx_eng3d_mulquatern(k, nullptr, k);
  qx_eng3d_interpolquaternposang(nullptr, k, k, 0.5f);
  qx_eng3d_quaterntomatrix(k, nullptr);
  EXPECT_EQ(k->qx, 4);
  qx_eng3d_quaternfree(k);
}
