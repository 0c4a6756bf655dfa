// Presenting a 1024 x 768 RGB565 frame to a 32-bit surface: the headless back
// end's present (the conversion tables' values, computed eight pixels at a time)
// against pixman compositing r5g6b5 onto a8r8g8b8 with PIXMAN_OP_SRC and
// against SDL_ConvertPixels (RGB565 to ARGB8888); also the 15-bit present,
// a read of the 64K-entry conversion table per pixel, and a plain copy of the
// frame. Medians of interleaved repetitions (qx_bench_median.h); the summary prints the machine's load and
// each time as a ratio of pixman's (below 1 is faster; the goal is at most 0.5). Before any figure the
// outputs are checked: the 32-bit present, the table and SDL agree with pixman on every colour bit of the
// frame (pixman and SDL also fill the low bits and alpha, the present leaves them 0), the 15-bit present
// with pixman's r5g6b5 to x1r5g5b5 exactly.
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

// The frame as the headless back end presents it to a surface of the depth:
// its rows as 32-bit (or 16-bit, in the low half) values.
std::vector<uint32_t> presented(int32_t depth) {
  const qx_tlowdriver* t = qx_lowdriver_headless();
  qx_lowdriver_headless_setsurfacedepth(depth);
  t->displayopen();
  t->displaysetmode(kW, kH, depth);
  qx_tlowdriverframe f = {kW, kH, 16, frame().data(), kW * 2};
  t->displaypresent(&f);
  const qx_tlowdriversurface* surface = qx_lowdriver_headless_getsurface();
  std::vector<uint32_t> out;
  for (int32_t y = 0; y < kH && surface->bitpixel == depth; ++y)
    for (int32_t x = 0; x < kW; ++x) {
      const uint8_t* p = surface->pixels + static_cast<size_t>(y) * surface->pitch;
      out.push_back(depth == 32 ? p[4 * x] | p[4 * x + 1] << 8 | p[4 * x + 2] << 16 | static_cast<uint32_t>(p[4 * x + 3]) << 24
                                : static_cast<uint32_t>(p[2 * x] | p[2 * x + 1] << 8));
    }
  t->displayclose(0);
  return out;
}

// The frame composited by pixman into the format, one value per pixel.
std::vector<uint32_t> pixmanned(pixman_format_code_t format) {
  const int32_t bytes = format == PIXMAN_a8r8g8b8 ? 4 : 2;
  std::vector<uint32_t> rows(static_cast<size_t>(kW) * kH);
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_r5g6b5, kW, kH,
                                                 reinterpret_cast<uint32_t*>(const_cast<uint16_t*>(frame().data())), kW * 2);
  pixman_image_t* dst = pixman_image_create_bits(format, kW, kH, rows.data(), kW * bytes);
  pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kW, kH);
  pixman_image_unref(src);
  pixman_image_unref(dst);
  if (bytes == 4) return rows;
  std::vector<uint32_t> out(rows.size());
  const uint16_t* words = reinterpret_cast<const uint16_t*>(rows.data());
  for (size_t i = 0; i < out.size(); ++i) out[i] = words[i];
  return out;
}

// Whether two 32-bit frames agree on the bits a 16-bit colour carries.
bool samecolours(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if ((a[i] ^ b[i]) & 0xF8FCF8) return false;
  return true;
}

// Checks every output against pixman's; prints what differs.
bool outputsagree() {
  const std::vector<uint32_t> peer = pixmanned(PIXMAN_a8r8g8b8);
  std::vector<uint32_t> table(frame().size());
  for (size_t i = 0; i < table.size(); ++i) {
    const uint32_t v = frame()[i];
    table[i] = ((v << 8) & 0xF80000) + ((v << 5) & 0xFC00) + ((v << 3) & 0xF8);
  }
  struct check {
    const char* what;
    bool same;
  };
  std::vector<check> checks = {{"headless/present32", samecolours(presented(32), peer)},
                               {"table/read32", samecolours(table, peer)},
                               {"headless/present15", presented(15) == pixmanned(PIXMAN_x1r5g5b5)}};
#ifdef QX_HAVE_SDL
  std::vector<uint32_t> sdl(frame().size());
  SDL_ConvertPixels(kW, kH, SDL_PIXELFORMAT_RGB565, frame().data(), kW * 2, SDL_PIXELFORMAT_ARGB8888, sdl.data(), kW * 4);
  checks.push_back({"sdl/convertpixels", samecolours(sdl, peer)});
#endif
  bool all = true;
  for (const check& c : checks) {
    if (!c.same) std::printf("%s: the output differs from pixman's\n", c.what);
    all &= c.same;
  }
  return all;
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
  if (!outputsagree()) return 1;
  std::printf("every output agrees with pixman's\n");
  qx_bench::medians rep;
  qx_bench::printload("before");
  qx_bench::run(argc, argv, rep);
  qx_bench::printload("after");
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
