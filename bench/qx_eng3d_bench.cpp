// The 3D maths against what a programmer would use instead: Eigen's
// fixed-size float matrices and quaternions for products, inversion and
// batch transforms, three sinf/cosf pairs of glibc for a rotation from
// angles, and sinf/atanf for the table look-ups. Each case works over a
// small ring of inputs; the summary prints each engine operation's median
// time as a ratio of its peer's.
#include <benchmark/benchmark.h>

#include <Eigen/Dense>
#include <Eigen/Geometry>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "qx_bench_median.h"
#include "qx_driver.h"
#include "qx_eng3d.h"
#include "qx_mem.h"

namespace {

using m3 = Eigen::Matrix<float, 3, 3, Eigen::RowMajor>;
using m4 = Eigen::Matrix<float, 4, 4, Eigen::RowMajor>;
// Must stay a power of two, because BM_op wraps its index with kRing - 1 as a bit mask.
constexpr int kRing = 64;  // inputs per case
constexpr int kPoints = 1024;

// Steps the caller's seed and maps 16 of its bits to [-1, 1): 0 gives -1, 0x8000 gives 0 and
// 0xFFFF gives about 0.99997. The same starting seed repeats the same inputs on each run.
float value(uint32_t& seed) {
  seed = seed * 1103515245u + 12345u;
  return static_cast<float>((seed >> 8) & 0xFFFF) / 32768.0f - 1.0f;
}

struct inputs {
  qx_tmatrix a[kRing], b[kRing];
  qx_tmatrix4 a4[kRing], b4[kRing];
  qx_tquatern qa[kRing], qb[kRing];
  int32_t angles[kRing][3];
  float scalars[kRing];
  inputs() {
    uint32_t seed = 99;
    for (int i = 0; i < kRing; ++i) {
      for (float& c : a[i].m) c = value(seed);
      for (float& c : b[i].m) c = value(seed);
      for (float& c : a4[i].m) c = value(seed);
      for (float& c : b4[i].m) c = value(seed);
      // Lifts the diagonal from [-1, 1) to [2, 4), while the other two cells of a row add up to at
      // most 2 in magnitude, so the random draws given to the inversion cases stay well away from
      // singular.
      a[i].m[0] += 3, a[i].m[4] += 3, a[i].m[8] += 3;
      a4[i].m[0] += 3, a4[i].m[5] += 3, a4[i].m[10] += 3;
      // Makes a4 affine with its translation in cells 12 to 14; b4 keeps all its random cells.
      a4[i].m[3] = a4[i].m[7] = a4[i].m[11] = 0, a4[i].m[15] = 1;
      Eigen::Quaternionf p(value(seed), value(seed), value(seed), value(seed)), q(value(seed), value(seed),
                                                                                   value(seed), value(seed));
      // Eigen's toRotationMatrix expects a unit quaternion, so both are normalized before they are
      // stored.
      p.normalize(), q.normalize();
      qa[i] = {0, 0, 0, 0, p.x(), p.y(), p.z(), p.w()};
      qb[i] = {0, 0, 0, 0, q.x(), q.y(), q.z(), q.w()};
      // Angles count 8192 units to a turn, so this spans up to one full turn either way.
      for (int k = 0; k < 3; ++k) angles[i][k] = static_cast<int32_t>(value(seed) * 8192);
      scalars[i] = value(seed) * 4;
    }
  }
};
const inputs& in() {
  static inputs all;
  return all;
}

// Returns a copy rather than a view, which lets the inversion cases write their result over the
// matrix they read.
m3 e3(const qx_tmatrix& m) { return Eigen::Map<const m3>(m.m); }
m4 e4(const qx_tmatrix4& m) { return Eigen::Map<const m4>(m.m); }
// Eigen's constructor takes w first, whereas qx_tquatern is filled with w last.
Eigen::Quaternionf eq(const qx_tquatern& q) { return Eigen::Quaternionf(q.qw, q.qx, q.qy, q.qz); }

// The values index kOps and kPeers, so the three lists must keep one order; kCount stays last as
// the loop bound.
enum op { kMul, kMul4, kInvert, kInvert4, kQuatMul, kQuatMatrix, kAngles, kTransform, kSin, kArctan, kCount };
const char* const kOps[] = {"mulmatrix",    "mulmatrix4",  "invertmatrix", "invertmatrix4",
                            "mulquatern",   "quaterntomatrix", "angletomatrix", "rotatepts3d",
                            "getfsin",      "getarctan"};
const char* const kPeers[] = {"eigen", "eigen", "eigen", "eigen", "eigen",
                              "eigen", "sinf_cosf", "eigen", "sinf", "atanf"};

// The batch of points the transforms move, in the engine's arena.
struct batch {
  float* source;
  float* destination;
  qx_tvertextransform* block;
  qx_tmatrix* matrix;
  batch() {
    // Twelve bytes a point: three packed floats, which the Eigen case reads as Vector3f.
    source = static_cast<float*>(qx_mem_alloc(kPoints * 12, "bench", __LINE__));
    destination = static_cast<float*>(qx_mem_alloc(kPoints * 12, "bench", __LINE__));
    matrix = qx_eng3d_newmatrix();
    block = static_cast<qx_tvertextransform*>(qx_mem_clearalloc(sizeof(qx_tvertextransform), "bench", __LINE__));
    uint32_t seed = 5;
    for (int i = 0; i < 3 * kPoints; ++i) source[i] = value(seed) * 100;
    qx_eng3d_angletomatrixyzx(matrix, 300, 700, 1100);
    *block = {qx_to32(source), qx_to32(destination), 0, qx_to32(matrix), kPoints, 1, 2, 3, 0, 0, 0, 0, 0};
  }
};
// Built on first use, which comes after main has called qx_driver_start; a global object would
// allocate from the engine before that.
const batch& points() {
  static batch all;
  return all;
}

// Runs one operation for either side, so both carry the same loop and switch cost. The inputs are
// fetched before the loop to keep building them out of the timing.
void BM_op(benchmark::State& state, int which, bool engine) {
  const inputs& d = in();
  int i = 0;
  qx_tmatrix out;
  qx_tmatrix4 out4;
  qx_tquatern outq{};
  std::vector<Eigen::Vector3f> eout(kPoints);
  for (auto _ : state) {
    // Walks the ring: iteration 63 takes input 63 and iteration 64 starts again at 0.
    const int k = i++ & (kRing - 1);
    switch (which) {
      case kMul:
        // The peer multiplies b by a, the reverse of the argument order here; kMul4 does the same,
        // but the quaternion case keeps qa before qb.
        if (engine) qx_eng3d_mulmatrix(const_cast<qx_tmatrix*>(&d.a[k]), const_cast<qx_tmatrix*>(&d.b[k]), &out);
        else Eigen::Map<m3>(out.m).noalias() = e3(d.b[k]) * e3(d.a[k]);
        benchmark::DoNotOptimize(out);
        break;
      case kMul4:
        if (engine) qx_eng3d_mulmatrix4(const_cast<qx_tmatrix4*>(&d.a4[k]), const_cast<qx_tmatrix4*>(&d.b4[k]), &out4);
        else Eigen::Map<m4>(out4.m).noalias() = e4(d.b4[k]) * e4(d.a4[k]);
        benchmark::DoNotOptimize(out4);
        break;
      case kInvert:
        // The engine inverts in place, so each pass starts from a fresh copy; both sides pay for
        // it.
        out = d.a[k];
        if (engine) qx_eng3d_invertmatrix(&out);
        else Eigen::Map<m3>(out.m) = e3(out).inverse();
        benchmark::DoNotOptimize(out);
        break;
      case kInvert4:
        out4 = d.a4[k];
        if (engine) qx_eng3d_invertmatrix4(&out4);
        else Eigen::Map<m4>(out4.m) = e4(out4).inverse();
        benchmark::DoNotOptimize(out4);
        break;
      case kQuatMul:
        if (engine) {
          qx_eng3d_mulquatern(const_cast<qx_tquatern*>(&d.qa[k]), const_cast<qx_tquatern*>(&d.qb[k]), &outq);
        } else {
          Eigen::Quaternionf p = eq(d.qa[k]) * eq(d.qb[k]);
          outq.qx = p.x(), outq.qy = p.y(), outq.qz = p.z(), outq.qw = p.w();
        }
        benchmark::DoNotOptimize(outq);
        break;
      case kQuatMatrix:
        // The peer transposes Eigen's rotation, which is built for column vectors.
        if (engine) qx_eng3d_quaterntomatrix(const_cast<qx_tquatern*>(&d.qa[k]), &out);
        else Eigen::Map<m3>(out.m) = eq(d.qa[k]).toRotationMatrix().transpose();
        benchmark::DoNotOptimize(out);
        break;
      case kAngles:
        if (engine) {
          qx_eng3d_angletomatrixyzx(&out, d.angles[k][0], d.angles[k][1], d.angles[k][2]);
        } else {
          // The same cells from the library's sines and cosines.
          const float u = 6.2831855f / 8192;
          // u turns angle units into radians: 2048 units, a quarter turn, become about 1.5708.
          float sx = sinf(d.angles[k][0] * u), cx = cosf(d.angles[k][0] * u);
          float sy = sinf(d.angles[k][1] * u), cy = cosf(d.angles[k][1] * u);
          float sz = sinf(d.angles[k][2] * u), cz = cosf(d.angles[k][2] * u);
          // Three zero angles give the identity; a z angle of 2048 alone gives the rows 0 1 0, -1
          // 0 0 and 0 0 1.
          const float m[9] = {cy * cz, sx * sy + cx * cy * sz, sx * cy * sz - cx * sy, -sz, cx * cz, sx * cz,
                              sy * cz, cx * sy * sz - sx * cy, cx * cy + sx * sy * sz};
          std::copy(m, m + 9, out.m);
        }
        benchmark::DoNotOptimize(out);
        break;
      case kTransform: {
        const batch& b = points();
        if (engine) {
          // One iteration moves all kPoints points, so the reported time is for a batch; k merely
          // picks a value to keep alive.
          qx_eng3d_rotatepts3d(b.block);
          benchmark::DoNotOptimize(b.destination[k]);
        } else {
          const m3 r = e3(*b.matrix);
          const Eigen::Vector3f t(1, 2, 3);
          const auto* p = reinterpret_cast<const Eigen::Vector3f*>(b.source);
          for (int n = 0; n < kPoints; ++n) eout[n].noalias() = r * p[n] + t;
          benchmark::DoNotOptimize(eout[k]);
        }
        break;
      }
      case kSin:
        // The peer's time includes converting the angle to radians, since sinf cannot take engine
        // units.
        benchmark::DoNotOptimize(engine ? qx_eng3d_getfsin(d.angles[k][0])
                                        : sinf(static_cast<float>(d.angles[k][0]) * (6.2831855f / 8192)));
        break;
      case kArctan:
        // The factor is about 8192 / (2 pi), turning radians into angle units: a scalar of 1 gives
        // 0.7854 * 1303.7983, which truncates to 1024.
        benchmark::DoNotOptimize(engine ? qx_eng3d_getarctan(d.scalars[k])
                                        : static_cast<int32_t>(atanf(d.scalars[k]) * 1303.7983f));
        break;
    }
  }
}

// Also the key under which main looks up the medians, as in "getfsin/sinf", so registration and
// summary must both build names here.
std::string name(int which, bool engine) { return std::string(kOps[which]) + "/" + (engine ? "qx_eng3d" : kPeers[which]); }

}  // namespace

int main(int argc, char** argv) {
  void* host = qx_driver_start(-1, "", 16 << 20, nullptr, nullptr, nullptr, nullptr, nullptr);
  for (int which = 0; which < kCount; ++which)
    for (bool engine : {true, false}) benchmark::RegisterBenchmark(name(which, engine).c_str(), BM_op, which, engine);
  qx_bench::medians rep;
  qx_bench::printload("before");
  qx_bench::run(argc, argv, rep);
  qx_bench::printload("after");
  std::printf("\ntime of qx_eng3d over its peer, medians (below 1 is faster)\n");
  for (int which = 0; which < kCount; ++which) {
    // A peer without a positive time is skipped to avoid dividing by zero. Medians of 5 and 10
    // would print 0.50.
    double e = rep.time[name(which, true)], p = rep.time[name(which, false)];
    if (p > 0) std::printf("%-16s %-10s %8.2f\n", kOps[which], kPeers[which], e / p);
  }
  qx_driver_stop(host, 0);
  return 0;
}
