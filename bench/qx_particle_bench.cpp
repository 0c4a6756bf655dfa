// The particles' frame step, qx_particle_display, against the same
// per-particle work written with Eigen 3.4 as its users would write it:
// each particle a record of Eigen vectors and arrays, moved by its velocity,
// its angles following the camera or turned by its speed and kept to
// 0..8191, colours, fades and scale stepped and clamped, and its square
// built: the rotation of the angles (z, x, y, as an AngleAxis product) turns
// the four corners, placed at the particle, with their texture coordinates
// and colour written out. The engine stages the same four vertices and hands
// them to the pipeline, whose clip box is empty here, so the drawing itself
// is left out on both sides.
//
// Both sides start from the same particles (launched by the engine and
// copied), run the same frame time, and are checked to agree on the
// particles and on the last square before timing. The summary prints the
// engine's median time as a multiple of Eigen's, for 10,000 and 100,000
// particles (interleaved repetitions).
#include <benchmark/benchmark.h>

#include <Eigen/Geometry>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "qx_base.h"
#include "qx_bench_median.h"
#include "qx_driver.h"
#include "qx_eng3d.h"
#include "qx_particle.h"
#include "qx_sys.h"
#include "qx_world3d.h"
#include "qx_xarray.h"

namespace {

constexpr float kTurn = 6.28318530718f / 8192.0f;

// One particle as an Eigen user keeps it.
struct eparticle {
  Eigen::Vector3f pos, vel;
  Eigen::Array3f ang, rot;
  Eigen::Array4f color, colorstep;
  float fadea, fadeastep, fadeb, fadebstep, scale, scalestep, size, u, v, uvsize;
  int32_t flags, age;
};

// One vertex of a square, as the render face takes it.
struct evertex {
  Eigen::Vector3f pos, rgb;
  Eigen::Vector2f uv;
};

struct eigenside {
  std::vector<eparticle> particles;
  std::vector<evertex> squares;  // four per particle
  Eigen::Array3f camera;

  void step(int32_t t) {
    const float ft = static_cast<float>(t);
    for (size_t i = 0; i < particles.size(); ++i) {
      eparticle& p = particles[i];
      p.pos += ft * p.vel;
      for (int k = 0; k < 3; ++k) {
        if (p.flags & (QX_PARTICLE_CAMERAX << k)) {
          p.ang[k] = camera[k];
        } else {
          const float sum = p.ang[k] + ft * p.rot[k];
          p.ang[k] = sum == 2097152.0f ? sum : static_cast<float>(static_cast<int32_t>(sum) & 8191);
        }
      }
      p.color = (p.color + ft * p.colorstep).max(0.0f).min(255.0f);
      if (p.fadeb < 1.0f) p.fadeb += ft * p.fadebstep;
      else p.fadeb = 1.0f, p.fadebstep = 0.0f;
      if (p.fadea < 1.0f) p.fadea += ft * p.fadeastep;
      else p.fadea = 1.0f, p.fadeastep = 0.0f;
      p.scale = std::clamp(p.scale + ft * p.scalestep, 0.0f, 255.0f);
      p.age += t;
      const float s = p.size * p.scale / 510.0f;
      const Eigen::Matrix3f m = (Eigen::AngleAxisf(p.ang[2] * kTurn, Eigen::Vector3f::UnitZ()) *
                                 Eigen::AngleAxisf(p.ang[0] * kTurn, Eigen::Vector3f::UnitX()) *
                                 Eigen::AngleAxisf(p.ang[1] * kTurn, Eigen::Vector3f::UnitY()))
                                    .toRotationMatrix()
                                    .transpose();
      const Eigen::Vector3f rgb = p.color.tail<3>().matrix() * p.fadeb;
      const float cx[4] = {-s, s, s, -s}, cy[4] = {-s, -s, s, s};
      const float us[4] = {p.u, p.u + p.uvsize, p.u + p.uvsize, p.u};
      const float vs[4] = {p.v, p.v, p.v + p.uvsize, p.v + p.uvsize};
      evertex* out = &squares[4 * i];
      for (int c = 0; c < 4; ++c) {
        out[c].pos.noalias() = m * Eigen::Vector3f(cx[c], cy[c], 0.0f) + p.pos;
        out[c].rgb = rgb;
        out[c].uv = Eigen::Vector2f(us[c], vs[c]);
      }
    }
  }
};

// The engine's level: a world for the camera matrix, the particle
// container, the camera's angles.
struct engineside {
  qx_tbase* base = qx_base_new();
  engineside() {
    base->world = qx_world3d_createemptyworld3d();
    base->particles = qx_xarray_newfreelist(sizeof(qx_tparticle), "bench", __LINE__);
    base->cameraax = 100, base->cameraay = 2000, base->cameraaz = 300;
    qx_particle_install();
  }
  ~engineside() {
    qx_particle_uninstall();
    qx_xarray_free(base->particles, "bench", __LINE__);
    base->particles = nullptr;
    qx_base_free(base);
  }
};

// Endless particles, facing the camera in x and y, turning in z, fading in.
void launch(engineside& e, eigenside& g, int32_t count) {
  qx_particle_setdefaultparam();
  qx_particle_setflag(QX_PARTICLE_RANDOMDIR | QX_PARTICLE_RANDOMANG | QX_PARTICLE_RANDOMROT | QX_PARTICLE_CAMERAX |
                          QX_PARTICLE_CAMERAY,
                      0, 0.05f);
  qx_particle_setstartcolor(300, 500);
  qx_particle_setemitersize(500.0f, 200.0f, 500.0f);
  qx_particle_setpos(0.0f, 0.0f, 1000.0f, -1);
  qx_sys_initrandom(3);
  qx_particle_launch(e.base, count);
  g.particles.clear();
  for (void* c = qx_xarray_getptrcell(e.base->particles); c; c = qx_xarray_getnextcell(e.base->particles, c)) {
    const auto& p = *static_cast<const qx_tparticle*>(c);
    eparticle q;
    q.pos = {p.x, p.y, p.z};
    q.vel = {p.vx, p.vy, p.vz};
    q.ang = {p.ax, p.ay, p.az};
    q.rot = {p.rotx, p.roty, p.rotz};
    q.color = {p.color[0], p.color[1], p.color[2], p.color[3]};
    q.colorstep = {p.colorstep[0], p.colorstep[1], p.colorstep[2], p.colorstep[3]};
    q.fadea = p.fadea, q.fadeastep = p.fadeastep, q.fadeb = p.fadeb, q.fadebstep = p.fadebstep;
    q.scale = p.scale, q.scalestep = p.scalestep, q.size = p.size;
    q.u = p.u, q.v = p.v, q.uvsize = p.uvsize;
    q.flags = p.flags, q.age = p.age;
    g.particles.push_back(q);
  }
  g.squares.resize(4 * g.particles.size());
  g.camera = {static_cast<float>(e.base->cameraax), static_cast<float>(e.base->cameraay),
              static_cast<float>(e.base->cameraaz)};
}

// Largest differences after a few frames: positions and colours relative to
// their size, the last square's corners in units (the engine's angle table
// holds six decimals, Eigen's sine is exact to a float).
bool agree(engineside& e, eigenside& g) {
  double state = 0, corner = 0;
  size_t i = 0;
  const qx_tparticle* last = nullptr;
  for (void* c = qx_xarray_getptrcell(e.base->particles); c; c = qx_xarray_getnextcell(e.base->particles, c), ++i) {
    const auto& p = *static_cast<const qx_tparticle*>(c);
    const eparticle& q = g.particles[i];
    const float a[] = {p.x, p.y, p.z, p.ax, p.ay, p.az, p.color[0], p.fadea, p.fadeb, p.scale};
    const float b[] = {q.pos[0], q.pos[1], q.pos[2], q.ang[0], q.ang[1], q.ang[2], q.color[0], q.fadea, q.fadeb, q.scale};
    for (int k = 0; k < 10; ++k)
      state = std::max(state, std::fabs(double(a[k]) - b[k]) / std::max(1.0, std::fabs(double(b[k]))));
    if (p.age != q.age) return false;
    last = &p;
  }
  if (i != g.particles.size() || !last || qx_eng3d_state.staged != 4) return false;
  const evertex* sq = &g.squares[4 * (i - 1)];
  for (int c = 0; c < 4; ++c) {
    const qx_teng3dpoint& v = qx_eng3d_state.staging[c];
    const float a[] = {v.x, v.y, v.w, v.r, v.u[0], v.v[0]};
    const float b[] = {sq[c].pos[0], sq[c].pos[1], sq[c].pos[2], sq[c].rgb[0], sq[c].uv[0], sq[c].uv[1]};
    for (int k = 0; k < 6; ++k) corner = std::max(corner, std::fabs(double(a[k]) - b[k]));
  }
  std::printf("%zu particles: largest differences: state %.3g (relative), last square %.3g units\n", i, state,
              corner);
  return state <= 1e-5 && corner <= 0.05;
}

engineside* engines[2];
eigenside* eigens[2];

void BM_engine(benchmark::State& state) {
  engineside& e = *engines[state.range(0)];
  for (auto _ : state) {
    qx_particle_display(e.base);
    benchmark::ClobberMemory();
  }
}

void BM_eigen(benchmark::State& state) {
  eigenside& g = *eigens[state.range(0)];
  for (auto _ : state) {
    g.step(1);
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(g.squares[0].pos[0]);
}

}  // namespace

int main(int argc, char** argv) {
  void* host = qx_driver_start(-1, "", 256 << 20, nullptr, nullptr, nullptr, nullptr, nullptr);
  qx_sys_forcetimer(1.0f);
  const int32_t counts[2] = {10000, 100000};
  for (int k = 0; k < 2; ++k) {
    engines[k] = new engineside;
    eigens[k] = new eigenside;
    launch(*engines[k], *eigens[k], counts[k]);
    for (int f = 0; f < 3; ++f) {
      qx_particle_display(engines[k]->base);
      eigens[k]->step(1);
    }
    if (!agree(*engines[k], *eigens[k])) {
      std::printf("the two sides disagree\n");
      return 1;
    }
  }
  for (int k = 0; k < 2; ++k) {
    const std::string n = std::to_string(counts[k]);
    benchmark::RegisterBenchmark(("step" + n + "/qx_particle").c_str(), BM_engine)->Arg(k)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("step" + n + "/eigen").c_str(), BM_eigen)->Arg(k)->Unit(benchmark::kMicrosecond);
  }
  qx_bench::medians rep;
  qx_bench::printload("before");
  qx_bench::run(argc, argv, rep);
  qx_bench::printload("after");
  for (int k = 0; k < 2; ++k) {
    const std::string n = std::to_string(counts[k]);
    const double e = rep.time["step" + n + "/qx_particle/" + std::to_string(k)];
    const double p = rep.time["step" + n + "/eigen/" + std::to_string(k)];
    if (e > 0 && p > 0)
      std::printf("%d particles: qx_particle_display takes %.2f times Eigen's, medians (goal at most 1.5)\n",
                  counts[k], e / p);
  }
  for (int k = 0; k < 2; ++k) {
    delete engines[k];
    delete eigens[k];
  }
  qx_sys_forcetimer(0.0f);
  qx_driver_stop(host, 0);
  return 0;
}
