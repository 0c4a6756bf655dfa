// Presenting a 1024 x 768 RGB565 frame to a 32-bit surface: the headless back
// end's present (the conversion tables' values, computed eight pixels at a time)
// against pixman compositing r5g6b5 onto a8r8g8b8 with PIXMAN_OP_SRC and
// against SDL_ConvertPixels (RGB565 to ARGB8888); also the 15-bit present,
// a read of the 64K-entry conversion table per pixel, and a plain copy of the
// frame. Medians of interleaved repetitions (qx_bench_median.h); the summary prints each time as a ratio of
// pixman's (below 1 is faster; the goal is at most 0.5).
#include <benchmark/benchmark.h>
#include <pixman.h>
#ifdef QX_HAVE_SDL
#include <SDL.h>
#endif

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "qx_bench_median.h"
#include "qx_lowdriver.h"
#include "qx_lowdriver_headless.h"

namespace {

constexpr int kW = 1024, kH = 768;

// A frame with every kind of pixel: a hash of the position.
const std::vector<uint16_t>& frame() {
  static std::vector<uint16_t> f = [] {
    std::vector<uint16_t> v(static_cast<size_t>(kW) * kH);
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<uint16_t>((i * 2654435761u) >> 11);
    return v;
  }();
  return f;
}

void present(benchmark::State& state, int32_t depth) {
  const qx_tlowdriver* t = qx_lowdriver_headless();
  qx_lowdriver_headless_setsurfacedepth(depth);
  t->displayopen();
  t->displaysetmode(kW, kH, depth);
  qx_tlowdriverframe f = {kW, kH, 16, frame().data(), kW * 2};
  for (auto _ : state) {
    t->displaypresent(&f);
    benchmark::ClobberMemory();
  }
  if (qx_lowdriver_headless_getsurface()->bitpixel != depth) state.SkipWithError("surface of another depth");
  t->displayclose(0);
}

void BM_present32(benchmark::State& state) { present(state, 32); }
void BM_present15(benchmark::State& state) { present(state, 15); }

void BM_table32(benchmark::State& state) {
  std::vector<uint32_t> table(65536), out(static_cast<size_t>(kW) * kH);
  for (uint32_t v = 0; v < 65536; ++v) table[v] = ((v << 8) & 0xF80000) + ((v << 5) & 0xFC00) + ((v << 3) & 0xF8);
  const uint16_t* in = frame().data();
  for (auto _ : state) {
    for (size_t i = 0; i < out.size(); ++i) out[i] = table[in[i]];
    benchmark::ClobberMemory();
  }
}

void BM_pixman(benchmark::State& state) {
  std::vector<uint32_t> out(static_cast<size_t>(kW) * kH);
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_r5g6b5, kW, kH,
                                                 reinterpret_cast<uint32_t*>(const_cast<uint16_t*>(frame().data())), kW * 2);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, out.data(), kW * 4);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kW, kH);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(src);
  pixman_image_unref(dst);
}

#ifdef QX_HAVE_SDL
void BM_sdl(benchmark::State& state) {
  std::vector<uint32_t> out(static_cast<size_t>(kW) * kH);
  for (auto _ : state) {
    SDL_ConvertPixels(kW, kH, SDL_PIXELFORMAT_RGB565, frame().data(), kW * 2, SDL_PIXELFORMAT_ARGB8888, out.data(),
                      kW * 4);
    benchmark::ClobberMemory();
  }
}
#endif

void BM_copy(benchmark::State& state) {
  std::vector<uint16_t> out(static_cast<size_t>(kW) * kH);
  for (auto _ : state) {
    std::memcpy(out.data(), frame().data(), out.size() * 2);
    benchmark::ClobberMemory();
  }
}

}  // namespace

int main(int argc, char** argv) {
  struct entry {
    const char* name;
    void (*fn)(benchmark::State&);
  };
  std::vector<entry> entries = {
      {"headless/present32", BM_present32}, {"headless/present15", BM_present15}, {"table/read32", BM_table32},
      {"pixman/r5g6b5_to_a8r8g8b8", BM_pixman},
#ifdef QX_HAVE_SDL
      {"sdl/convertpixels", BM_sdl},
#endif
      {"memcpy/frame", BM_copy},
  };
  for (const entry& e : entries) benchmark::RegisterBenchmark(e.name, e.fn)->Unit(benchmark::kMicrosecond);
  qx_bench::medians rep;
  qx_bench::run(argc, argv, rep);
  double peer = rep.time["pixman/r5g6b5_to_a8r8g8b8"];
  std::printf("\n1024 x 768 RGB565 frame to a 32-bit surface, median time as a ratio of pixman's (goal: at most 0.5)\n");
  std::printf("%-28s %10s %8s\n", "", "us", "ratio");
  for (const entry& e : entries) {
    double t = rep.time[e.name];
    if (peer > 0 && t > 0) std::printf("%-28s %10.1f %8.2f\n", e.name, t, t / peer);
  }
  benchmark::Shutdown();
  return 0;
}
