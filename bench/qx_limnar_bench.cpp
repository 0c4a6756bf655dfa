// The image editor's two heavy paths against pixman, in one process:
//   view:   the picture view at zoom 2 of a 4096 x 4096 32-bit picture on a
//           1024 x 768 RGB565 screen (the visible part enlarged and
//           converted) against pixman's nearest scaling of the same region
//           onto an r5g6b5 image with PIXMAN_OP_SRC;
//   smooth: the smooth filter over the whole 4096 x 4096 picture (a region
//           picked on one point, fed to the filter's own loop by the
//           headless back end's input) against pixman's 3 x 3 convolution
//           filter with the kernel 1, 1, 1 / 1, 8, 1 / 1, 1, 1 over 16.
// Before any figure the view's screen is checked against pixman's output.
// Medians of interleaved repetitions (qx_bench_median.h); the summary prints
// each time as a ratio of pixman's (goal: at most 2).
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "qx_bench_median.h"
#include "qx_bitmap.h"
#include "qx_driver.h"
#include "qx_limnar.h"
#include "qx_limnarstate.h"
#include "qx_lowdriver.h"
#include "qx_lowdriver_headless.h"
#include "qx_mouse.h"
#include "qx_screen.h"

namespace {

constexpr int kSide = 4096, kW = 1024, kH = 768, kViewX = 1000, kViewY = 2000;

qx_tbitmap* picture() {
  static qx_tbitmap* b = [] {
    qx_tbitmap* p = qx_bitmap_create("bench", kSide, kSide, 32);
    uint8_t* px = qx_bitmap_getpicture(p);
    for (size_t i = 0; i < static_cast<size_t>(kSide) * kSide * 4; ++i)
      px[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
    return p;
  }();
  return b;
}

// Our 32-bit pixels hold alpha, red, green, blue in memory order: b8g8r8a8
// in pixman's words.
pixman_image_t* source() {
  static pixman_image_t* s = pixman_image_create_bits(PIXMAN_b8g8r8a8, kSide, kSide,
                                                      reinterpret_cast<uint32_t*>(qx_bitmap_getpicture(picture())),
                                                      kSide * 4);
  return s;
}

void showview() {
  qx_limnar_state.bitmap = picture();
  qx_limnar_state.zoom = 2;
  qx_limnar_state.flags = QX_LIMNAR_CHANNELS;
  qx_limnar_state.viewx = kViewX;
  qx_limnar_state.viewy = kViewY;
  qx_limnar_display();
}

std::vector<uint16_t> pixmanview() {
  std::vector<uint16_t> out(static_cast<size_t>(kW) * kH);
  pixman_image_t* d = pixman_image_create_bits(PIXMAN_r5g6b5, kW, kH, reinterpret_cast<uint32_t*>(out.data()), kW * 2);
  pixman_transform_t t;
  pixman_transform_init_scale(&t, pixman_double_to_fixed(0.25), pixman_double_to_fixed(0.25));
  pixman_image_set_transform(source(), &t);
  pixman_image_set_filter(source(), PIXMAN_FILTER_NEAREST, nullptr, 0);
  pixman_image_composite32(PIXMAN_OP_SRC, source(), nullptr, d, kViewX, kViewY, 0, 0, 0, 0, kW, kH);
  pixman_image_unref(d);
  return out;
}

void BM_view_qx(benchmark::State& state) {
  for (auto _ : state) showview();
}
void BM_view_pixman(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(pixmanview());
}

// The filter's input: a pick, the same pick (the whole picture), a right
// click; one frame of events per poll.
struct feed {
  std::vector<std::vector<qx_tinputevent>> frames;
  size_t next = 0;
};
void feedframe(void* context) {
  auto* f = static_cast<feed*>(context);
  if (f->next < f->frames.size())
    for (const qx_tinputevent& e : f->frames[f->next++]) qx_lowdriver_headless_pushevent(&e);
}

void smoothqx(qx_tbitmap* target) {
  qx_limnar_state.bitmap = target;
  qx_limnar_state.zoom = 0;
  qx_limnar_state.brushmode = 0;
  qx_limnar_state.viewx = qx_limnar_state.viewy = 0;
  auto ev = [](int32_t kind, int32_t a) {
    qx_tinputevent e{};
    e.kind = kind;
    e.a = a;
    return e;
  };
  feed f;
  for (int32_t k = 0; k < 2; ++k) {
    f.frames.push_back({ev(QX_INPUT_BUTTONDOWN, QX_INPUT_LEFT)});
    f.frames.push_back({ev(QX_INPUT_BUTTONUP, QX_INPUT_LEFT)});
  }
  f.frames.push_back({ev(QX_INPUT_BUTTONDOWN, QX_INPUT_RIGHT)});
  f.frames.push_back({ev(QX_INPUT_BUTTONUP, QX_INPUT_RIGHT)});
  qx_lowdriver_headless_setpollobserver(feedframe, &f);
  qx_limnar_filtersmooth();
  // The right click's release, so that the next run starts with the buttons up.
  while (f.next < f.frames.size()) qx_driver_readinput();
  qx_lowdriver_headless_setpollobserver(nullptr, nullptr);
  qx_bitmap_free(qx_limnar_state.undobitmap);
  qx_limnar_state.undobitmap = nullptr;
}

void BM_smooth_qx(benchmark::State& state) {
  qx_tbitmap* target = qx_bitmap_copy(picture());
  for (auto _ : state) smoothqx(target);
  qx_bitmap_free(target);
}

void BM_smooth_pixman(benchmark::State& state) {
  std::vector<uint32_t> out(static_cast<size_t>(kSide) * kSide);
  pixman_image_t* d = pixman_image_create_bits(PIXMAN_b8g8r8a8, kSide, kSide, out.data(), kSide * 4);
  const pixman_fixed_t kernel[] = {
      pixman_int_to_fixed(3), pixman_int_to_fixed(3),
      pixman_double_to_fixed(1 / 16.0), pixman_double_to_fixed(1 / 16.0), pixman_double_to_fixed(1 / 16.0),
      pixman_double_to_fixed(1 / 16.0), pixman_double_to_fixed(8 / 16.0), pixman_double_to_fixed(1 / 16.0),
      pixman_double_to_fixed(1 / 16.0), pixman_double_to_fixed(1 / 16.0), pixman_double_to_fixed(1 / 16.0)};
  pixman_image_set_transform(source(), nullptr);
  pixman_image_set_filter(source(), PIXMAN_FILTER_CONVOLUTION, kernel, 11);
  pixman_image_set_repeat(source(), PIXMAN_REPEAT_PAD);
  for (auto _ : state) pixman_image_composite32(PIXMAN_OP_SRC, source(), nullptr, d, 0, 0, 0, 0, 0, 0, kSide, kSide);
  pixman_image_set_filter(source(), PIXMAN_FILTER_NEAREST, nullptr, 0);
  pixman_image_set_repeat(source(), PIXMAN_REPEAT_NONE);
  pixman_image_unref(d);
}

BENCHMARK(BM_view_qx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_view_pixman)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_smooth_qx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_smooth_pixman)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QX_DRIVER", "headless", 1);
  void* host = qx_driver_start(-1, "", 1u << 30, nullptr, nullptr, nullptr, nullptr, nullptr);
  qx_screen_install();
  qx_mouse_install();
  qx_bitmap_install();
  qx_screen_setmode(kW, kH, 16, -1, "");
  std::memset(&qx_limnar_state, 0, sizeof qx_limnar_state);
  qx_mouse_setposx(0);
  qx_mouse_setposy(0);

  showview();
  const std::vector<uint16_t> peer = pixmanview();
  const bool same = std::memcmp(peer.data(), qx_screen_getbuffer(), peer.size() * 2) == 0;
  std::printf("the view %s pixman's scaling\n", same ? "agrees with" : "differs from");

  qx_bench::medians rep;
  qx_bench::printload("before");
  qx_bench::run(argc, argv, rep);
  qx_bench::printload("after");
  std::printf("\nmedian time as a ratio of pixman's (goal: at most 2)\n");
  for (const char* name : {"view", "smooth"}) {
    const double a = rep.time[std::string("BM_") + name + "_qx"], b = rep.time[std::string("BM_") + name + "_pixman"];
    if (a > 0 && b > 0) std::printf("%-7s %10.1f ms %10.1f ms %6.2f\n", name, a, b, a / b);
  }
  benchmark::Shutdown();
  std::memset(&qx_limnar_state, 0, sizeof qx_limnar_state);
  qx_driver_stop(host, 0);
  return 0;
}
