// The ground generator as the editor mode runs it (the engine options'
// defaults: optimisation level 2, ray-traced lights, welding, polygon
// merging, octrees; the window's lights and occluders switches on) on a
// 64 x 64 value-noise height picture, the usual height map.
//
// Its costliest step was "Adding raytraced omni" (about 60 s of 110 before
// the shadow rays learnt which faces may lie in their way); it is timed
// beside a plain brute-force shadow-ray loop written here: the same 25
// lights over the same terrain faces, every lit corner's ray tested against
// every triangle of every visible face (Moller-Trumbore), the light's
// fall-off and facing as the engine gives them. Both start from the same
// corner colours; the corners whose baked colours differ are counted before
// timing. The summary prints medians of interleaved repetitions: the whole
// generation, both bakes and their ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <vector>

#include "qx_bench_median.h"
#include "qx_bitmap.h"
#include "qx_driver.h"
#include "qx_eng3d.h"
#include "qx_field.h"
#include "qx_groundgenerator.h"
#include "qx_morvatin.h"
#include "qx_obj3d.h"
#include "qx_obj3drec.h"
#include "qx_scn3d.h"
#include "qx_sys.h"
#include "qx_test_heightmap.h"
#include "qx_test_options.h"
#include "qx_winbox.h"

namespace {

constexpr int32_t kSize = 64;

qx_tbitmap* heightmap() { return qx_test_heightmap("height", kSize, 32, 0); }

qx_tscn3d* generate(bool lights) {
  qx_groundgenerator_install();
  qx_groundgenerator_setbitmapheight(heightmap());
  qx_groundgenerator_getstate()->lights = lights;
  qx_groundgenerator_getstate()->occluders = 1;
  qx_tscn3d* scene = qx_groundgenerator_generatescn3d();
  qx_groundgenerator_free();
  return scene;
}

// ---- The bake: the terrain without its own lights, placed as the
// conversion places it, and the lights the generator would add ----

struct lamp {
  float x, y, z, radius;
};

qx_tscn3d* terrain = nullptr;
std::vector<lamp> lamps;
std::vector<uint8_t> start;  // every corner's source red, green, blue

template <class F>
void eachcorner(F visit) {
  for (int32_t k = 0; k < terrain->objectcount; ++k)
    for (int32_t n = 0; n < terrain->objects[k]->cornercount; ++n) visit(terrain->objects[k], n);
}

void resetcolours() {
  size_t i = 0;
  eachcorner([&](qx_tobj3d* o, int32_t n) {
    qx_tobj3dcorner& c = o->corners[n];
    c.sr = start[i], c.sg = start[i + 1], c.sb = start[i + 2];
    i += 3;
  });
}

std::vector<uint8_t> colours() {
  std::vector<uint8_t> out;
  eachcorner([&](qx_tobj3d* o, int32_t n) {
    const qx_tobj3dcorner& c = o->corners[n];
    out.insert(out.end(), {c.sr, c.sg, c.sb});
  });
  return out;
}

void engine() {
  for (const lamp& l : lamps) qx_scn3d_addomniraytrace(terrain, 255, 230, 200, l.x, l.y, l.z, l.radius);
}

// ---- The brute-force loop ----

struct vec {
  float x, y, z;
};
vec operator-(vec a, vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
vec cross(vec a, vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float dot(vec a, vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Every triangle of every visible face of the terrain (face fans), and the
// first face of each corner.
std::vector<vec> triangles;

void collect() {
  for (int32_t k = 0; k < terrain->objectcount; ++k) {
    const qx_tobj3d* o = terrain->objects[k];
    if (o->flags & QX_OBJ3D_HIDDEN) continue;
    for (int32_t f = 0; f < o->facecount; ++f) {
      const qx_tobj3dface& face = o->faces[f];
      if (face.flags & 0x2) continue;
      auto at = [&](int32_t c) {
        const float* p = o->transformed + 3 * o->corners[face.first + c].point;
        return vec{p[0], p[1], p[2]};
      };
      for (int32_t t = 0; t + 2 < face.cornercount; ++t) triangles.insert(triangles.end(), {at(0), at(t + 1), at(t + 2)});
    }
  }
}

// The distance along the segment from s of its first crossing with any
// triangle, or a number above the segment's length. A ray along a
// triangle's edge meets it, as the engine's test counts it.
constexpr float kedge = 1e-5f;
float firstcrossing(vec s, vec d, float length) {
  float nearest = 2.0f * length + 1.0f;
  for (size_t i = 0; i < triangles.size(); i += 3) {
    const vec a = triangles[i], e1 = triangles[i + 1] - a, e2 = triangles[i + 2] - a;
    const vec p = cross(d, e2);
    const float det = dot(e1, p);
    // Parallel to the ray, or no triangle at all (merged polygons leave
    // fan triangles of three points in a line).
    if (!(std::fabs(det) > 1e-6f * std::sqrt(dot(e1, e1) * dot(e2, e2)))) continue;
    const float inv = 1.0f / det;
    const vec t = s - a;
    const float u = dot(t, p) * inv;
    if (u < -kedge || u > 1.0f + kedge) continue;
    const vec q = cross(t, e1);
    const float v = dot(d, q) * inv;
    if (v < -kedge || u + v > 1.0f + kedge) continue;
    const float along = dot(e2, q) * inv;
    if (along >= 0.0f && along < nearest) nearest = along;
  }
  return nearest;
}

void bruteforce() {
  const float weld = qx_eng3d_state.weldingsize;
  for (const lamp& l : lamps) {
    const vec s{l.x, l.y, l.z};
    for (int32_t k = 0; k < terrain->objectcount; ++k) {
      qx_tobj3d* o = terrain->objects[k];
      const bool simple = (o->flags & QX_OBJ3D_SIMPLELIGHT) != 0;
      for (int32_t f = 0; f < o->facecount; ++f) {
        const qx_tobj3dface& face = o->faces[f];
        vec normal{0, 0, 0};
        if (face.cornercount >= 3) {
          const float* q[3];
          for (int32_t c = 0; c < 3; ++c) q[c] = o->transformed + 3 * o->corners[face.first + c].point;
          normal = cross(vec{q[1][0] - q[0][0], q[1][1] - q[0][1], q[1][2] - q[0][2]},
                         vec{q[2][0] - q[1][0], q[2][1] - q[1][1], q[2][2] - q[1][2]});
          const float n = std::sqrt(dot(normal, normal));
          if (n != 0.0f) normal = {normal.x / n, normal.y / n, normal.z / n};
        }
        for (int32_t c = 0; c < face.cornercount; ++c) {
          qx_tobj3dcorner& corner = o->corners[face.first + c];
          const float* pp = o->transformed + 3 * corner.point;
          const vec p{pp[0], pp[1], pp[2]}, d = p - s;
          const float dist = std::sqrt(dot(d, d));
          if (!(dist < l.radius) || dist == 0.0f) continue;
          // A crossing nearer the corner than the welding size is its own
          // surface.
          const vec unit{d.x / dist, d.y / dist, d.z / dist};
          if (firstcrossing(s, unit, dist) <= dist - weld) continue;
          const float facing = simple ? 0.5f : std::max(0.0f, -dot(normal, unit));
          const float colour[3] = {255, 230, 200};
          uint8_t* channel[3] = {&corner.sr, &corner.sg, &corner.sb};
          for (int32_t a = 0; a < 3; ++a) {
            const int32_t sum = *channel[a] + static_cast<int32_t>((colour[a] - dist * colour[a] / l.radius) * facing);
            *channel[a] = static_cast<uint8_t>(sum > 255 ? 255 : sum);
          }
        }
      }
    }
  }
}

void BM_generate(benchmark::State& state) {
  for (auto _ : state) {
    qx_tscn3d* scene = generate(true);
    state.PauseTiming();
    qx_scn3d_free(scene);
    state.ResumeTiming();
  }
}

void BM_bake(benchmark::State& state, bool ours) {
  for (auto _ : state) {
    state.PauseTiming();
    resetcolours();
    state.ResumeTiming();
    if (ours) engine();
    else bruteforce();
  }
}

}  // namespace

int main(int argc, char** argv) {
  void* host = qx_driver_start(-1, "", 256 << 20, nullptr, nullptr, nullptr, nullptr, nullptr);
  qx_winbox_consolinstall();
  qx_tfield* options = qx_test_defaultoptions();
  qx_sys_setfield(options);

  terrain = generate(false);
  qx_eng3d_getweldingsize();
  qx_scn3d_setcameracount(terrain, 0);
  qx_scn3d_setquaterncount(terrain, 0);
  qx_scn3d_setmorphcount(terrain, 0);
  qx_scn3d_setcamera(terrain, 0.0f, 0.0f, 0.0f, 0, 0, 0);
  qx_scn3d_transform3d(terrain);
  for (int32_t ty = 0; ty <= kSize / 16; ++ty)
    for (int32_t tx = 0; tx <= kSize / 16; ++tx) lamps.push_back({tx * 4096.0f, -6120.0f, ty * 4096.0f, 6120.0f});
  start = colours();
  collect();
  engine();
  const std::vector<uint8_t> ours = colours();
  resetcolours();
  bruteforce();
  const std::vector<uint8_t> theirs = colours();
  int32_t differ = 0, most = 0, corners = static_cast<int32_t>(ours.size() / 3);
  for (int32_t c = 0; c < corners; ++c) {
    int32_t largest = 0;
    for (int32_t a = 0; a < 3; ++a) largest = std::max(largest, std::abs(ours[3 * c + a] - theirs[3 * c + a]));
    differ += largest > 0;
    most = std::max(most, largest);
  }
  std::printf("%zu lights over %d corners and %zu triangles; baked colours differ at %d corners (%.3f %%), "
              "by at most %d\n",
              lamps.size(), corners, triangles.size() / 3, differ, 100.0 * differ / corners, most);

  benchmark::RegisterBenchmark("ground_generator_64", BM_generate)->Unit(benchmark::kMillisecond)->Iterations(1);
  benchmark::RegisterBenchmark("omni_engine", BM_bake, true)->Unit(benchmark::kMillisecond)->Iterations(1);
  benchmark::RegisterBenchmark("omni_bruteforce", BM_bake, false)->Unit(benchmark::kMillisecond)->Iterations(1);
  qx_bench::medians rep;
  qx_bench::printload("before");
  qx_bench::run(argc, argv, rep);
  qx_bench::printload("after");
  std::printf("\n");
  const double g = rep.time["ground_generator_64/iterations:1"], e = rep.time["omni_engine/iterations:1"],
               b = rep.time["omni_bruteforce/iterations:1"];
  std::printf("ground generation of a %d x %d height picture: %.0f ms\n", kSize, kSize, g);
  if (e > 0 && b > 0)
    std::printf("raytraced omni, %zu lights: engine %.1f ms, brute-force shadow rays %.1f ms: %.1f times faster\n",
                lamps.size(), e, b, b / e);
  qx_scn3d_free(terrain);
  qx_sys_setfield(nullptr);
  qx_field_free(options);
  qx_driver_stop(host, 0);
  return 0;
}
