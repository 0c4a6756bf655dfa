// An object's per-frame point transform, qx_obj3d_transform2d, against
// Eigen's Matrix3Xf as its users write the same work: the camera rotation
// times the 3 x N block of points plus the camera position, then the
// perspective divide by k max(z, 1) onto the screen. Both sides take the
// same 100,000 float points, rotation, translation, screen centre and
// projection factor, and both write the camera-space points and the screen
// points (x, y and the unclamped depth). Before timing, the outputs are
// checked to agree; the summary prints the engine's median time as a
// multiple of Eigen's (interleaved repetitions).
#include <benchmark/benchmark.h>

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "qx_array.h"
#include "qx_bench_median.h"
#include "qx_driver.h"
#include "qx_eng3d.h"
#include "qx_obj3d.h"
#include "qx_scn3d.h"

namespace {

constexpr int32_t kPoints = 100000;
using m3 = Eigen::Matrix<float, 3, 3, Eigen::RowMajor>;

float value(uint32_t& seed) {
  seed = seed * 1103515245u + 12345u;
  return static_cast<float>((seed >> 8) & 0xFFFF) / 32768.0f - 1.0f;
}

// One object of random points in a cube of +-100 units, 400 units in front
// of the camera and turned, so that every point projects.
struct cloud {
  qx_tscn3d* scene;
  qx_tobj3d* object;
  // Eigen's side: its own copies of the inputs, as its users hold them.
  Eigen::Matrix3Xf points;
  m3 rotation;
  Eigen::Vector3f translation;
  Eigen::Matrix3Xf camera, screen;
  Eigen::Array<float, 1, Eigen::Dynamic> scale;

  cloud() : points(3, kPoints), camera(3, kPoints), screen(3, kPoints), scale(kPoints) {
    scene = qx_scn3d_new();
    qx_scn3d_insertobj3d(scene, "cloud", 0.0f, 0.0f, 0.0f);
    object = qx_scn3d_getindexedobj3d(scene, 0);
    uint32_t seed = 17;
    for (int32_t i = 0; i < kPoints; ++i)
      for (int k = 0; k < 3; ++k) points(k, i) = value(seed) * 100.0f;
    qx_array_copy(&object->pointcount, reinterpret_cast<void**>(&object->points), 12, kPoints, points.data(),
                  "bench", __LINE__);
    qx_obj3d_makepointer(object, scene);
    qx_eng3d_angletomatrixyzx(&object->matrix, 300, 700, 1100);
    object->posdst[0] = 10.0f, object->posdst[1] = -20.0f, object->posdst[2] = 400.0f;
    rotation = Eigen::Map<const m3>(object->matrix.m);
    translation = Eigen::Vector3f(object->posdst[0], object->posdst[1], object->posdst[2]);
  }

  void eigen(float k, float cx, float cy) {
    camera.noalias() = rotation * points;
    camera.colwise() += translation;
    scale = (k * camera.row(2).array().max(1.0f)).inverse();
    screen.row(0) = (camera.row(0).array() * scale + cx).matrix();
    screen.row(1) = (camera.row(1).array() * scale + cy).matrix();
    screen.row(2) = camera.row(2);
  }
};

cloud& shared() {
  static cloud c;
  return c;
}

// The pipeline's screen centre and projection factor as a 640 x 480 clip
// box with a 60 degree field sets them (no screen is opened here).
void setview() {
  qx_eng3d_state.centrex = 319.0f;
  qx_eng3d_state.centrey = 239.0f;
  qx_eng3d_state.factor = 2.0f * std::tan(3.14159265f / 6.0f) / 480.0f;
}

// Largest differences between the two sides' outputs: camera-space values
// relative to the size of the terms summed (|M| |p| + |T|), screen x and y in
// pixels, depth relative to the camera-space scale as well.
struct agreement {
  double camera = 0, screen = 0, depth = 0;
};

agreement compare(cloud& c) {
  agreement a;
  const float* t = c.object->transformed;
  const float* p = c.object->projected;
  for (int32_t i = 0; i < kPoints; ++i) {
    for (int k = 0; k < 3; ++k) {
      double size = std::fabs(c.translation[k]);
      for (int j = 0; j < 3; ++j) size += std::fabs(c.rotation(k, j) * c.points(j, i));
      a.camera = std::max(a.camera, std::fabs(double(t[3 * i + k]) - c.camera(k, i)) / size);
      if (k == 2) a.depth = std::max(a.depth, std::fabs(double(p[3 * i + 2]) - c.screen(2, i)) / size);
      else a.screen = std::max(a.screen, std::fabs(double(p[3 * i + k]) - c.screen(k, i)));
    }
  }
  return a;
}

void BM_engine(benchmark::State& state) {
  cloud& c = shared();
  for (auto _ : state) {
    qx_obj3d_transform2d(c.object);
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(c.object->projected[0]);
}

void BM_eigen(benchmark::State& state) {
  cloud& c = shared();
  const qx_teng3d& e = qx_eng3d_state;
  for (auto _ : state) {
    c.eigen(e.factor, e.centrex, e.centrey);
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(c.screen(0, 0));
}

}  // namespace

int main(int argc, char** argv) {
  void* host = qx_driver_start(-1, "", 64 << 20, nullptr, nullptr, nullptr, nullptr, nullptr);
  setview();
  cloud& c = shared();
  qx_obj3d_transform2d(c.object);
  c.eigen(qx_eng3d_state.factor, qx_eng3d_state.centrex, qx_eng3d_state.centrey);
  // The engine rounds once from extended precision, Eigen after every float
  // step: a few float roundings (2^-24 each) of the terms' size in camera
  // space, and the screen values are near 1 unit per camera unit here, so a
  // thousandth of a pixel is far above rounding and far below any step of the
  // rasteriser's sub-pixel grid.
  const agreement a = compare(c);
  std::printf("%d points: largest differences: camera %.3g (relative), screen %.3g px, depth %.3g (relative)\n",
              kPoints, a.camera, a.screen, a.depth);
  if (!(a.camera <= 1e-6 && a.depth <= 1e-6 && a.screen <= 1e-3)) {
    std::printf("the two sides disagree\n");
    return 1;
  }
  benchmark::RegisterBenchmark("transform2d/qx_obj3d", BM_engine)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("transform2d/eigen_matrix3xf", BM_eigen)->Unit(benchmark::kMicrosecond);
  qx_bench::medians rep;
  qx_bench::printload("before");
  qx_bench::run(argc, argv, rep);
  qx_bench::printload("after");
  const double e = rep.time["transform2d/qx_obj3d"], p = rep.time["transform2d/eigen_matrix3xf"];
  if (e > 0 && p > 0)
    std::printf("%d points: qx_obj3d_transform2d takes %.2f times Eigen's Matrix3Xf, medians (goal at most 1.5)\n",
                kPoints, e / p);
  qx_scn3d_free(c.scene);
  qx_driver_stop(host, 0);
  return 0;
}
